// glTF materials as brushes (the description's materials). What a brush can show of a
// metallic-roughness material:
// - base colour factor: the brush colour and alpha; base colour texture: texture 0, its sampler
//   giving mipmaps (minification filter unset or a mipmap filter) and clamping per axis
//   (CLAMP_TO_EDGE; mirrored repeat draws as repeat);
// - alpha mode BLEND: alpha blending (brush alpha, the texture's alpha, fx 32); MASK: the
//   engine's alpha test, which keys masked textures on black texels, so the image is keyed
//   here from its alpha: texels whose alpha times the factor's falls below the cutoff turn
//   black, other black texels are lifted to (0, 0, 1); OPAQUE: alpha ignored;
// - double-sided: fx 16; vertex colours: fx 2, with the factor multiplied into them;
// - emission: a lit brush cannot add light, so an emissive material (or an unlit one,
//   KHR_materials_unlit) is drawn full-bright (fx 1), its colour the base colour plus the
//   emissive factor, which is what it shows in full light. Emissive textures are not used.
// Metallic, roughness, normal and occlusion maps have no counterpart and are not read.
#include "engine/model/gltf_material.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/texture.h"
#include "engine/model/named_file.h"
#include "platform/pixmap.h"

namespace gltf {

namespace {

// Every texel whose alpha is below `threshold` (0..255) becomes clear black, every other one
// opaque and not black, so that the masked-texture alpha test keeps exactly the latter.
PixmapPtr KeyOnAlpha(const platform::Pixmap& image, float threshold) {
  PixmapPtr keyed = image.ToRGBA();
  for (int y = 0; y < keyed->height; ++y) {
    std::uint8_t* p = keyed->Row(y);
    for (int x = 0; x < keyed->width; ++x, p += 4) {
      if (p[3] < threshold) {
        p[0] = p[1] = p[2] = 0;
      } else if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
        p[2] = 1;
      }
      p[3] = 255;
    }
  }
  return keyed;
}

bool Finite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

std::string CutAtZero(const std::string& text) { return text.substr(0, text.find('\0')); }

Materials::Materials(const tinygltf::Model& model, const Accessors& accessors,
                     const LoadContext& context, TModelDesc& desc)
    : model_(model), accessors_(accessors), context_(context), desc_(desc) {}

const tinygltf::Material* Materials::Get(int material) const {
  if (material < 0) return nullptr;
  if (static_cast<std::size_t>(material) >= model_.materials.size()) {
    Fail("material " + std::to_string(material) + " does not exist");
  }
  const tinygltf::Material& m = model_.materials[static_cast<std::size_t>(material)];
  const std::string what = "material " + std::to_string(material);
  if (m.pbrMetallicRoughness.baseColorFactor.size() != 4 ||
      !(m.emissiveFactor.empty() || m.emissiveFactor.size() == 3)) {
    Fail(what + ": colour factors of the wrong length");
  }
  if (!Finite(m.pbrMetallicRoughness.baseColorFactor) || !Finite(m.emissiveFactor) ||
      !std::isfinite(m.alphaCutoff)) {
    Fail(what + " holds a number that is not finite");
  }
  if (m.alphaMode != "OPAQUE" && m.alphaMode != "MASK" && m.alphaMode != "BLEND") {
    Fail(what + ": unknown alpha mode \"" + m.alphaMode + "\"");
  }
  return &m;
}

std::array<float, 4> Materials::BaseColor(int material) const {
  std::array<float, 4> color{1, 1, 1, 1};
  if (const tinygltf::Material* m = Get(material)) {
    for (int i = 0; i < 4; ++i) {
      color[i] =
          static_cast<float>(std::clamp(m->pbrMetallicRoughness.baseColorFactor[i], 0.0, 1.0));
    }
  }
  return color;
}

int Materials::Material(int material, bool vertex_colors) {
  const auto key = std::make_pair(material, vertex_colors);
  const auto found = material_ids_.find(key);
  if (found != material_ids_.end()) return found->second;

  TModelDesc::Material b;
  const std::array<float, 4> base = BaseColor(material);
  b.red = base[0];
  b.green = base[1];
  b.blue = base[2];
  b.blend = 1;
  if (vertex_colors) b.fx |= kFxVertexColors;
  if (const tinygltf::Material* m = Get(material)) {
    b.name = CutAtZero(m->name);
    const int texture = Texture(*m, m->alphaMode);
    if (texture >= 0) b.textures[0] = texture;
    if (m->alphaMode == "BLEND") {
      b.alpha = base[3];
      b.fx |= kFxForceAlpha;
    } else if (m->alphaMode == "MASK" && texture < 0) {
      b.alpha = base[3] >= m->alphaCutoff ? 1.0f : 0.0f;
    }
    if (m->doubleSided) b.fx |= kFxDoubleSided;
    const bool emissive = std::any_of(m->emissiveFactor.begin(), m->emissiveFactor.end(),
                                      [](double e) { return e > 0; });
    if (emissive || m->extensions.count("KHR_materials_unlit") != 0) b.fx |= kFxFullBright;
    if (emissive) {
      b.red = std::min(1.0f, b.red + static_cast<float>(m->emissiveFactor[0]));
      b.green = std::min(1.0f, b.green + static_cast<float>(m->emissiveFactor[1]));
      b.blue = std::min(1.0f, b.blue + static_cast<float>(m->emissiveFactor[2]));
    }
  }
  const int id = static_cast<int>(desc_.materials.size());
  desc_.materials.push_back(std::move(b));
  material_ids_[key] = id;
  return id;
}

void Materials::Finish() {
  if (desc_.textures.empty()) return;
  for (TModelDesc::Material& m : desc_.materials) m.no_texs = 1;
}

int Materials::Texture(const tinygltf::Material& material, const std::string& mode) {
  const tinygltf::TextureInfo& info = material.pbrMetallicRoughness.baseColorTexture;
  if (info.index < 0) return -1;
  if (static_cast<std::size_t>(info.index) >= model_.textures.size()) {
    Fail("texture " + std::to_string(info.index) + " does not exist");
  }
  const tinygltf::Texture& t = model_.textures[static_cast<std::size_t>(info.index)];
  const std::string what = "texture " + std::to_string(info.index);
  if (t.source >= 0 && static_cast<std::size_t>(t.source) >= model_.images.size()) {
    Fail(what + ": image " + std::to_string(t.source) + " does not exist");
  }
  if (t.sampler >= 0 && static_cast<std::size_t>(t.sampler) >= model_.samplers.size()) {
    Fail(what + ": sampler " + std::to_string(t.sampler) + " does not exist");
  }
  if (info.texCoord > 1) {
    context_.warn_once("texcoord", what + " uses texture coordinate set " +
                                       std::to_string(info.texCoord) + " (sets 0 and 1 are read)");
    return -1;
  }
  const PixmapPtr image = t.source >= 0 ? Image(t.source) : nullptr;  // none: an extension's image
  if (!image) return -1;

  int flags = kTexColor;
  const tinygltf::Sampler sampler =
      t.sampler >= 0 ? model_.samplers[static_cast<std::size_t>(t.sampler)] : tinygltf::Sampler();
  if (sampler.minFilter < 0 ||
      sampler.minFilter >= TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST) {
    flags |= kTexMipmapped;
  }
  if (sampler.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE) flags |= kTexClampU;
  if (sampler.wrapT == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE) flags |= kTexClampV;

  // Textures are shared by their image (keyed for alpha masks by the cutoff), flags and set.
  std::string name = "gltf image " + std::to_string(t.source);
  PixmapPtr pixmap = image;
  if (mode == "BLEND") flags |= kTexAlpha;
  if (mode == "MASK") {
    flags |= kTexMasked;
    const double factor = material.pbrMetallicRoughness.baseColorFactor[3];
    const float threshold =
        factor > 0 ? static_cast<float>(255 * material.alphaCutoff / factor) : 256.0f;
    name += " keyed below " + std::to_string(threshold);
    PixmapPtr& keyed = keyed_[name];
    if (!keyed) keyed = KeyOnAlpha(*image, threshold);
    pixmap = keyed;
  }

  const auto key = std::make_tuple(name, flags, info.texCoord);
  const auto found = texture_ids_.find(key);
  if (found != texture_ids_.end()) return found->second;
  TModelDesc::Texture entry;
  entry.file = name;
  entry.pixmap = pixmap;
  entry.flags = flags;
  entry.coords = info.texCoord;
  const int id = static_cast<int>(desc_.textures.size());
  desc_.textures.push_back(std::move(entry));
  texture_ids_[key] = id;
  return id;
}

PixmapPtr Materials::Image(int index) {
  const tinygltf::Image& image = model_.images[static_cast<std::size_t>(index)];
  // Images are decoded once per source: entries that name the same buffer view or file share
  // one decoded image (an image held in the document itself is its own source).
  const bool external = image.bufferView < 0 && image.image.empty() && !image.uri.empty();
  const std::string source = image.bufferView >= 0 ? "view " + std::to_string(image.bufferView)
                             : external            ? "file " + image.uri
                                                   : "image " + std::to_string(index);
  const auto cached = images_.find(source);
  if (cached != images_.end()) return cached->second;
  PixmapPtr& pixmap = images_[source];
  if (!HasGlContext()) {
    context_.warn_once("no window", "textures are not loaded before Graphics3D");
    return pixmap;
  }
  const std::string what = "image " + std::to_string(index);
  std::string error = "no image data";
  // The decoded pixels are the load's: an image they would not fit in is refused from its
  // header, before it is decoded.
  const std::int64_t max_pixels = TextureLoadPixelLimit();
  if (image.bufferView >= 0) {
    const Bytes bytes = accessors_.View(image.bufferView, what);
    pixmap = platform::DecodePixmap(bytes.data, bytes.size, &error, max_pixels);
  } else if (!image.image.empty()) {
    pixmap = platform::DecodePixmap(image.image.data(), image.image.size(), &error, max_pixels);
  } else if (!image.uri.empty() && !context_.external_files) {
    error = "external file " + image.uri + " not read";
  } else if (!image.uri.empty()) {
    const std::optional<std::string> path =
        ResolveNamedFile(context_.file, context_.folder, image.uri);
    error = "its file is not read";
    if (path) pixmap = LoadTexturePixmap(*path, &error);
  }
  if (pixmap && (image.bufferView >= 0 || !image.image.empty()) &&
      !ChargeTextureToLoad(pixmap->width, pixmap->height, 1, 0, 0, 0)) {
    pixmap = nullptr;
    error = "its pixels need more memory than the model's load may use";
  }
  if (!pixmap) context_.warn_once(what, what + ": " + error + " (drawn without it)");
  return pixmap;
}

}  // namespace gltf
