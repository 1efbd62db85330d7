// TTexture: creation, loading from files and pixel maps, image preparation, the 2D upload with
// its CPU-built mip chain, copies, freeing, filters and the plain setters and readers.
// Cube maps and BackBufferToTex are in texture_cube.cpp, the file search in texture_file.cpp.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/core/load_budget.h"
#include "platform/files.h"
#include "engine/mesh/texture.h"
#include "engine/mesh/texture_upload.h"
#include "platform/device/device.h"
#include "platform/log.h"
#include "platform/sizes.h"

using platform::Pixmap;
using platform::PixelFormat;

bool ChargeTextureToLoad(std::int64_t width, std::int64_t height, int copies, std::int64_t frame_w,
                         std::int64_t frame_h, int frames) {
  platform::SizeBudget* budget = TLoadBudget::Active();
  if (budget == nullptr) return true;
  const std::int64_t uploaded =
      std::min(frame_w, std::int64_t{512}) * std::min(frame_h, std::int64_t{512});
  const std::int64_t per_frame = kTextureFrameBytes + kUploadedTexelBytes * uploaded;
  const std::int64_t image = platform::CheckedProduct({width, height, kTexelBytes, copies});
  const std::int64_t frames_bytes = platform::CheckedProduct({frames, per_frame});
  return image >= 0 && frames_bytes >= 0 && budget->Charge(image + frames_bytes, 1);
}

std::int64_t TextureLoadPixelLimit() {
  const platform::SizeBudget* budget = TLoadBudget::Active();
  if (budget == nullptr) return platform::kMaxImagePixels;
  return std::min(platform::kMaxImagePixels,
                  (budget->Limit() - budget->Used()) / (2 * kTexelBytes));
}

PixmapPtr LoadTexturePixmap(const std::string& path, std::string* error) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      platform::ReadFileBytes(path, platform::kMaxImageFileBytes, error);
  if (!bytes) return nullptr;
  platform::SizeBudget* budget = TLoadBudget::Active();
  if (budget) budget->Raise(kBudgetPerImageFileByte * static_cast<std::int64_t>(bytes->size()));
  PixmapPtr image =
      platform::DecodePixmap(bytes->data(), bytes->size(), error, TextureLoadPixelLimit());
  if (image && !ChargeTextureToLoad(image->width, image->height, 1, 0, 0, 0)) {
    if (error) *error = "its pixels need more memory than the model's load may use";
    return nullptr;
  }
  return image;
}

namespace texture_internal {

bool ImageSizeAllowed(const std::string& what, int faces, int width, int height) {
  if (platform::CheckedProduct({faces, width, height, 4}) >= 0) return true;
  platform::DebugLog("ERROR: Cannot " + what + ": " + std::to_string(faces) + " images of " +
                     std::to_string(width) + " x " + std::to_string(height) +
                     " texels are too large");
  return false;
}

PixmapPtr PrepareImage(const PixmapPtr& image, int flags) {
  const bool has_alpha = platform::FormatHasAlpha(image->format);
  PixmapPtr out = image->format == PixelFormat::kRGBA8888 ? image : image->ToRGBA();
  if ((flags & kTexAlpha) && !has_alpha) out = TTexture::ApplyAlpha(out);
  if (flags & kTexMasked) {
    // Black texels become clear and take the mean colour of their non-black neighbours, so
    // that filtering at the edge of a masked shape does not bleed black into it.
    auto masked = Pixmap::Create(out->width, out->height, PixelFormat::kRGBA8888);
    auto black = [&](int x, int y) {
      const std::uint8_t* p = out->Row(y) + 4 * x;
      return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    for (int y = 0; y < out->height; ++y) {
      for (int x = 0; x < out->width; ++x) {
        const std::uint8_t* src = out->Row(y) + 4 * x;
        std::uint8_t* dst = masked->Row(y) + 4 * x;
        if (!black(x, y)) {
          std::copy(src, src + 3, dst);
          dst[3] = 255;
          continue;
        }
        int sum[3] = {0, 0, 0}, count = 0;
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, out->height - 1); ++ny) {
          for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, out->width - 1); ++nx) {
            if (black(nx, ny)) continue;
            const std::uint8_t* n = out->Row(ny) + 4 * nx;
            for (int c = 0; c < 3; ++c) sum[c] += n[c];
            ++count;
          }
        }
        for (int c = 0; c < 3; ++c) dst[c] = static_cast<std::uint8_t>(count ? sum[c] / count : 0);
        dst[3] = 0;
      }
    }
    out = masked;
  }
  return out;
}

TTexture* TemplateOrListed(TTexture* tmpl) {
  if (tmpl) return tmpl;
  auto* t = new TTexture;
  g_world.all_textures.push_back(Ref<TTexture>(t));
  return t;
}

void DeleteGlNames(const std::vector<unsigned>& names) {
  // Without a context (before Graphics3D, after the window closed) the names are gone already.
  if (!HasGlContext()) return;
  for (unsigned name : names) {
    if (name != 0) gfx::DeleteTexture(name);
  }
}

void TexImage(unsigned texture, int face, int level, const Pixmap& image) {
  // Frames cut out of a wider strip upload straight from it: the row length is the strip's.
  gfx::UploadTexture(texture, face, level, image.width, image.height, image.pitch / 4,
                     image.Pixels());
}

void UploadFrame(TTexture* texture, const PixmapPtr& frame, int index) {
  PixmapPtr level_image = TTexture::AdjustPixmap(frame);
  texture->width = level_image->width;
  texture->height = level_image->height;
  const unsigned name = gfx::CreateTexture(gfx::TextureKind::k2D);
  int w = texture->width, h = texture->height, level = 0;
  for (;;) {
    TexImage(name, -1, level, *level_image);
    if (!(texture->flags & kTexMipmapped) || (w == 1 && h == 1)) break;
    if (w > 1) w /= 2;
    if (h > 1) h /= 2;
    // Each level is resampled from the one before it, not from the base image.
    level_image = level_image->Resized(w, h);
    ++level;
  }
  texture->no_mipmaps = level;
  texture->gltex[static_cast<std::size_t>(index)] = name;
}

}  // namespace texture_internal

using namespace texture_internal;

namespace {

// Cuts the prepared image into frames and uploads them. A layout that does not fit the image
// (one frame side 0, a frame larger than the image, frames past the last row, a negative first
// frame or a count below 1) loads nothing and answers false with a debug-log line.
bool LoadStrip(TTexture* t, const PixmapPtr& image, int frame_w, int frame_h, int first,
               int count, const std::string& label) {
  PixmapPtr prepared = PrepareImage(image, t->flags);
  if (frame_w == 0 && frame_h == 0) {
    frame_w = prepared->width;
    frame_h = prepared->height;
  }
  const int across = frame_w > 0 ? prepared->width / frame_w : 0;
  const int down = frame_h > 0 ? prepared->height / frame_h : 0;
  std::int64_t start = 0;
  if (across > 0 && down > 0 && first >= 0) start = first % across + (first / across % down) * across;
  if (count > kMaxTextureFrames) {
    platform::DebugLog("ERROR: Cannot load texture: " + label + ": " + std::to_string(count) +
                       " frames (at most " + std::to_string(kMaxTextureFrames) + ")");
    return false;
  }
  if (across == 0 || down == 0 || first < 0 || count < 1 ||
      start + count > static_cast<std::int64_t>(across) * down) {
    platform::DebugLog("ERROR: Cannot load texture: " + label + ": " + std::to_string(count) +
                       " frames of " + std::to_string(frame_w) + " x " + std::to_string(frame_h) +
                       " from frame " + std::to_string(first) + " do not fit a " +
                       std::to_string(prepared->width) + " x " + std::to_string(prepared->height) +
                       " image");
    return false;
  }
  const int copies = prepared == image ? 0 : 1;
  if (!ChargeTextureToLoad(prepared->width, prepared->height, copies, frame_w, frame_h, count)) {
    platform::DebugLog("ERROR: Cannot load texture: " + label + ": " + std::to_string(count) +
                       " frames of " + std::to_string(frame_w) + " x " + std::to_string(frame_h) +
                       " need more memory than the model's load may use");
    return false;
  }
  t->pixmap = prepared;
  t->no_frames = count;
  t->gltex.assign(static_cast<std::size_t>(count), 0);
  int x = first % across;
  int y = first / across % down;
  for (int i = 0; i < count; ++i) {
    UploadFrame(t, prepared->Window(x * frame_w, y * frame_h, frame_w, frame_h), i);
    if (++x == across) {
      x = 0;
      ++y;
    }
  }
  return true;
}

// The texture an operation fills: the template when one is given, else a new one that is
// deleted again unless the operation succeeds and releases it.
struct Target {
  std::unique_ptr<TTexture> fresh;
  TTexture* texture;
  explicit Target(TTexture* tmpl) : fresh(tmpl ? nullptr : new TTexture), texture(tmpl ? tmpl : fresh.get()) {}
  TTexture* Keep() {
    fresh.release();
    return texture;
  }
};

}  // namespace

TTexture* TTexture::CreateTexture(int width, int height, int flags, int frames, TTexture* tex) {
  if (flags & kTexCubeMap) return CreateCubeMapTexture(width, height, flags, tex);
  if (!GlReady("create a texture")) return nullptr;
  // Sizes and frame counts below 1 count as 1, so every texture has an image to upload.
  width = std::max(width, 1);
  height = std::max(height, 1);
  frames = std::max(frames, 1);
  if (frames > kMaxTextureFrames) {
    platform::DebugLog("ERROR: Cannot create a texture: " + std::to_string(frames) +
                       " frames (at most " + std::to_string(kMaxTextureFrames) + ")");
    return nullptr;
  }
  if (!ImageSizeAllowed("create a texture", frames, width, height)) return nullptr;
  TTexture* t = TemplateOrListed(tex);
  t->pixmap = Pixmap::Create(width * frames, height, PixelFormat::kRGBA8888);
  t->flags = flags;
  t->no_frames = frames;
  t->gltex.assign(static_cast<std::size_t>(frames), 0);
  for (int i = 0; i < frames; ++i) UploadFrame(t, t->pixmap->Window(i * width, 0, width, height), i);
  return t;
}

TTexture* TTexture::LoadTexture(const std::string& file, int flags, TTexture* tex) {
  // "name[w,h,first,count].png" loads as a strip; the brackets stay part of the file name.
  const std::size_t open = file.find('[');
  if (open != std::string::npos) {
    const std::string after = file.substr(open + 1);
    const std::size_t close = after.find(']');
    if (close != std::string::npos) {
      std::vector<std::string> parts(1);
      for (char c : after.substr(0, close)) {
        if (c == ',') {
          parts.emplace_back();
        } else {
          parts.back() += c;
        }
      }
      if (parts.size() == 4) {
        int p[4];
        for (int i = 0; i < 4; ++i) p[i] = std::atoi(parts[i].c_str());
        return LoadAnimTexture(file, flags, p[0], p[1], p[2], p[3], tex);
      }
    }
  }
  return LoadAnimTexture(file, flags, 0, 0, 0, 1, tex);
}

TTexture* TTexture::LoadAnimTexture(const std::string& file, int flags, int frame_width,
                                    int frame_height, int first_frame, int frame_count,
                                    TTexture* tex) {
  if (flags & kTexCubeMap) return LoadCubeMapTexture(file, flags, tex);
  if (!GlReady("load texture " + file)) return nullptr;
  Target target(tex);
  TTexture* t = target.texture;
  std::string name = file;
  if (!FileFind(name)) return nullptr;
  t->file = name;
  t->file_abs = FileAbs(name);
  t->flags = flags;
  t->FilterFlags();
  std::string error;
  PixmapPtr image = LoadTexturePixmap(name, &error);
  if (!image) {
    platform::DebugLog("ERROR: Cannot load texture: " + name + ": " + error);
    return nullptr;
  }
  if (!LoadStrip(t, image, frame_width, frame_height, first_frame, frame_count, name)) return nullptr;
  return target.Keep();
}

TTexture* TTexture::LoadTextureFromPixmap(const PixmapPtr& pixmap, int flags, TTexture* tex) {
  return LoadAnimTextureFromPixmap(pixmap, flags, 0, 0, 0, 1, tex);
}

TTexture* TTexture::LoadAnimTextureFromPixmap(const PixmapPtr& pixmap, int flags, int frame_width,
                                              int frame_height, int first_frame, int frame_count,
                                              TTexture* tex) {
  if (!GlReady("load a texture from a pixel map")) return nullptr;
  if (!pixmap) return nullptr;
  Target target(tex);
  TTexture* t = target.texture;
  t->file.clear();
  t->file_abs.clear();
  t->flags = flags;
  t->FilterFlags();
  if (!LoadStrip(t, pixmap, frame_width, frame_height, first_frame, frame_count, "(pixel map)")) {
    return nullptr;
  }
  return target.Keep();
}

TTexture* TTexture::Copy() {
  if (!pixmap) return CreateTexture(8, 8, kTexColor, 1, nullptr);
  TTexture* copy = LoadTextureFromPixmap(pixmap, kTexColor, nullptr);
  if (copy == nullptr) return nullptr;
  copy->flags = flags;
  copy->blend = blend;
  copy->coords = coords;
  copy->u_scale = u_scale;
  copy->v_scale = v_scale;
  copy->u_pos = u_pos;
  copy->v_pos = v_pos;
  copy->angle = angle;
  copy->file_abs = file_abs;
  return copy;
}

TTexture::TTexture() { g_world.live_textures.insert(this); }

TTexture::~TTexture() {
  DeleteGlNames(gltex);
  g_world.live_textures.erase(this);
}

int TTexture::FreeTexture() {
  // The list's reference moves here so the texture outlives the rest of this call even when
  // the list held it alone.
  Ref<TTexture> listed;
  auto& textures = g_world.all_textures;
  for (auto it = textures.begin(); it != textures.end();) {
    if (it->get() == this) {
      listed = *it;
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
  DeleteGlNames(gltex);
  pixmap.reset();
  cube_pixmap.clear();
  gltex.clear();
  no_frames = 0;  // keeps the frame count true to gltex for brushes that still hold it
  return 0;
}

int TTexture::TextureBlend(int blend_mode) {
  blend = blend_mode;
  return 0;
}

int TTexture::TextureCoords(int coord_set) {
  coords = coord_set;
  return 0;
}

int TTexture::ScaleTexture(float u, float v) {
  u_scale = 1.0f / u;
  v_scale = 1.0f / v;
  return 0;
}

int TTexture::PositionTexture(float u, float v) {
  u_pos = -u;
  v_pos = -v;
  return 0;
}

int TTexture::RotateTexture(float degrees) {
  angle = degrees;
  return 0;
}

int TTexture::TextureWidth() const { return width; }
int TTexture::TextureHeight() const { return height; }
std::string TTexture::TextureName() const { return file_abs; }

TTexture* TTexture::GetBrushTexture(TBrush* brush, int index) {
  return brush ? brush->GetTex(index) : nullptr;
}

int TTexture::ClearTextureFilters() {
  g_world.texture_filters.clear();
  return 0;
}

int TTexture::TextureFilter(const std::string& match_text, int filter_flags) {
  TTextureFilter filter;
  filter.text = match_text;
  filter.flags = filter_flags;
  g_world.texture_filters.push_back(filter);
  return 0;
}

int TTexture::SetCubeFace(int face) {
  cube_face = face;
  return 0;
}

int TTexture::SetCubeMode(int mode) {
  cube_mode = mode;
  return 0;
}

int TTexture::CountMipmaps() const { return no_mipmaps; }

namespace {

int MipmapSize(int size, int level, int last_level) {
  if (level < 0 || level > last_level) return 0;
  for (int i = 0; i < level && size > 1; ++i) size /= 2;
  return size;
}

}  // namespace

int TTexture::MipmapWidth(int mipmap_no) const { return MipmapSize(width, mipmap_no, no_mipmaps); }
int TTexture::MipmapHeight(int mipmap_no) const { return MipmapSize(height, mipmap_no, no_mipmaps); }

TTexture* TTexture::TexInList() {
  for (TTexture* t : g_world.all_textures) {
    if (t->file == file && t->flags == flags && t->blend == blend && t->u_scale == u_scale &&
        t->v_scale == v_scale && t->u_pos == u_pos && t->v_pos == v_pos && t->angle == angle) {
      return t;
    }
  }
  return nullptr;
}

int TTexture::FilterFlags() {
  for (const TTextureFilter& filter : g_world.texture_filters) {
    if (file.find(filter.text) != std::string::npos) flags |= filter.flags;
  }
  return 0;
}

PixmapPtr TTexture::AdjustPixmap(const PixmapPtr& pixmap) {
  int w = Pow2Size(pixmap->width);
  int h = Pow2Size(pixmap->height);
  const int longest = std::max(w, h);
  if (longest > 512) {
    w = std::max(static_cast<int>(std::int64_t{w} * 512 / longest), 1);
    h = std::max(static_cast<int>(std::int64_t{h} * 512 / longest), 1);
  }
  if (w == pixmap->width && h == pixmap->height) return pixmap;
  return pixmap->Resized(w, h);
}

int TTexture::Pow2Size(int n) {
  int size = 1;
  while (size < n && size < (1 << 30)) size *= 2;
  return size;
}

PixmapPtr TTexture::ApplyAlpha(const PixmapPtr& pixmap) {
  PixmapPtr out = pixmap->ToRGBA();
  for (int y = 0; y < out->height; ++y) {
    std::uint8_t* p = out->Row(y);
    for (int x = 0; x < out->width; ++x, p += 4) {
      p[3] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3.0);
    }
  }
  return out;
}
