// The OBJ reader: positions, texture coordinates, normals and vertex colours (the
// "v x y z r g b" extension) of a Wavefront OBJ file, its faces of any number of corners with
// absolute or relative (negative) indices, its objects and groups, and the materials of its MTL
// libraries: diffuse colour (Kd), diffuse map (map_Kd), dissolve (d, or Tr as 1 - d) and
// shininess (Ns, 0..1000). Lines, points, curves and smoothing groups are not read.
//
// tinyobjloader (header-only, compiled here) splits the text into statements and parses numbers,
// index triples and MTL files. Its callback interface is used, because its other one counts a
// face's corners in one byte and cuts a material name at its first space; the callback
// interface does not pass vertex colours, so those are read from the vertex line the parser has
// just taken, with the parser's own routine. Faces are parsed whole and cut into triangles here
// (obj_triangulate.cpp), since the library's own cut goes wrong on concave polygons.
//
// Surfaces: the faces of one object, group and material share a surface (in the order they first
// appear), which shares a vertex between the faces that name the same position, texture
// coordinate and normal; a surface that would pass 65 536 vertices is followed by another one.
// Each material becomes the surface's brush, and a texture name is looked up from the model's
// folder. A missing material library or texture leaves its surfaces plain, with one log line.
//
// Spaces: OBJ space is right-handed with +y up. Positions and normals are mirrored in z into the
// engine's left-handed space and each triangle's corners reversed, so the front faces stay on
// the outside and the model looks as it does in the program that made it. OBJ counts texture v
// up from the image's bottom row, the engine from its top row: v becomes 1 - v. Normals come from
// the file when every face corner names one; otherwise UpdateNormals computes them all. The
// reader fills a model description (model_desc.h), whose surface layout is that mirror, and the
// model builder makes the mesh.
//
// Malformed files: an index outside the vertices, texture coordinates or normals read so far
// (or a face corner without a vertex), a number beyond the float range or whose exponent has ten
// or more digits, a zero byte (binary files and UTF-16 text) or a model that needs more
// memory than its size allows (below) raises a TModelError naming the file, and nothing is
// built. Files from real exporters have none of these. Faces of fewer than three
// corners, which some exporters do write, and faces of more than kMaxFaceCorners are skipped with
// one log line. Unknown statements are ignored, as the format asks.
//
// Memory: every array the load fills (the parser's tables, the positions, the surfaces) is
// charged to a budget of kBudgetPerFileByte times the file's size plus kBudgetSlack, and the load
// stops with an error before it would pass it. Ear clipping takes at most kClipSteps plus
// kClipStepsPerByte steps per byte of text; a model with polygons that need more has the rest
// cut as fans, with one log line. A face's own working arrays (its corners and
// the clipper's, about 100 bytes a corner) are not charged: kMaxFaceCorners keeps them within
// the budget's slack.
#include "engine/model/obj.h"

#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <streambuf>
#include <unordered_map>

#include "engine/core/load_budget.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/texture.h"
#include "engine/model/model_builder.h"
#include "engine/model/model_desc.h"
#include "engine/model/model_error.h"
#include "engine/model/named_file.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/sizes.h"
#include "platform/stream.h"

namespace {

// A surface addresses its vertices with 16-bit indices.
constexpr int kMaxSurfaceVerts = 65536;

// The load's memory budget, as for B3D files: real models need two to eight times their size.
constexpr std::int64_t kBudgetPerFileByte = 16;
constexpr std::int64_t kBudgetSlack = std::int64_t{16} << 20;
// Bytes charged per element, twice their size where a vector grows by doubling: a position with
// its colour and colour flag; a normal; a texture coordinate; a surface vertex (coordinates,
// normal, colour, two texture-coordinate pairs) with its entry in the sharing table; a triangle;
// a surface with its brush.
constexpr std::int64_t kPositionBytes = 2 * (6 * sizeof(float) + 1);
constexpr std::int64_t kNormalBytes = 2 * 3 * sizeof(float);
constexpr std::int64_t kTexCoordBytes = 2 * 2 * sizeof(float);
constexpr std::int64_t kVertexBytes = 2 * 14 * sizeof(float) + 48;
constexpr std::int64_t kTriangleBytes = 2 * 3 * sizeof(std::uint16_t);
constexpr std::int64_t kSurfaceBytes = sizeof(TModelDesc::Surface) + sizeof(TBrush);

// Ear-clipping steps (obj_triangulate.cpp) for the whole file.
constexpr std::int64_t kClipSteps = std::int64_t{1} << 26;
constexpr std::int64_t kClipStepsPerByte = 64;
// The most corners a face may have. Real polygons have far fewer.
constexpr int kMaxFaceCorners = 131072;

constexpr int kTextureFlags = kTexColor | kTexMipmapped;

const char kUtf8Mark[] = "\xEF\xBB\xBF";

std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Clamped to 0..1; NaN gives 0.
float Unit(float x) { return x > 0 ? (x < 1 ? x : 1) : 0; }

// A whole file's bytes as text; none (and the reason in error when given) when it cannot be
// read.
std::optional<std::string> ReadText(const std::string& path, std::string* error) {
  platform::ReadStream stream;
  if (!stream.Open(path, error)) return std::nullopt;
  std::string text(static_cast<std::size_t>(stream.Size()), '\0');
  if (!text.empty()) stream.ReadBytes(text.data(), stream.Size());
  return text;
}

// A read-only stream buffer over text held elsewhere, which can give back the line the parser
// took last.
class TextBuffer : public std::streambuf {
 public:
  // Characters from .. to - 1 of text (to the end by default).
  explicit TextBuffer(const std::string& text, std::size_t from = 0,
                      std::size_t to = std::string::npos) {
    // The get area is only read: the base class writes to it only for putback, never used here.
    char* p = const_cast<char*>(text.data());
    setg(p + from, p + from, p + std::min(to, text.size()));
  }

  // The line that ends where reading stands, without its line break (CR, LF or CR LF).
  std::string LastLine() const {
    const char* end = gptr();
    if (end > eback() && end[-1] == '\n') --end;
    if (end > eback() && end[-1] == '\r') --end;
    const char* begin = end;
    while (begin > eback() && begin[-1] != '\n' && begin[-1] != '\r') --begin;
    return std::string(begin, end);
  }
};

// A texture map with settings beyond the file name (scale, offset, clamping ...).
bool HasOptions(const tinyobj::texture_option_t& o) {
  for (int k = 0; k < 3; ++k) {
    if (o.scale[k] != 1 || o.origin_offset[k] != 0 || o.turbulence[k] != 0) return true;
  }
  return o.clamp || !o.blendu || !o.blendv || o.type != tinyobj::TEXTURE_TYPE_NONE;
}

// Where each "newmtl" line of an MTL text starts. What comes before the first one belongs to no
// material.
std::vector<std::size_t> MaterialStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t word = text.find_first_not_of(" \t", line);
    if (word != std::string::npos && text.compare(word, 6, "newmtl") == 0 &&
        word + 6 < text.size() && (text[word + 6] == ' ' || text[word + 6] == '\t')) {
      starts.push_back(line);
    }
    line = text.find_first_of("\r\n", line);
    if (line == std::string::npos) break;
    ++line;
  }
  return starts;
}

using MaterialSource = std::function<std::optional<std::string>(const std::string& library)>;

class ObjReader : public tinyobj::MaterialReader {
 public:
  ObjReader(const std::string& text, const std::string& name, MaterialSource materials)
      : text_(text),
        name_(name),
        source_(std::move(materials)),
        buffer_(text, text.compare(0, 3, kUtf8Mark) == 0 ? 3 : 0),
        budget_(kBudgetPerFileByte * static_cast<std::int64_t>(text.size()) + kBudgetSlack),
        clipper_(kClipSteps + kClipStepsPerByte * static_cast<std::int64_t>(text.size())) {}

  // Reads the model into its description; a failure throws.
  void Read();
  TModelDesc& Model() { return model_; }

  // Called by the parser for each material library the model names.
  bool operator()(const std::string& library, std::vector<tinyobj::material_t>* materials,
                  std::map<std::string, int>* names, std::string* warn, std::string* err) override;

 private:
  // A face corner: position, texture coordinate and normal numbers (-1: none).
  struct Corner {
    int v, vt, vn;
    bool operator==(const Corner& o) const { return v == o.v && vt == o.vt && vn == o.vn; }
  };
  struct CornerHash {
    std::size_t operator()(const Corner& c) const {
      const std::uint64_t h = static_cast<std::uint32_t>(c.v) * 0x9E3779B97F4A7C15ull ^
                              static_cast<std::uint32_t>(c.vt) * 0xC2B2AE3D27D4EB4Full ^
                              static_cast<std::uint32_t>(c.vn);
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  // The surface the faces of one object, group and material go to, and the vertices it holds.
  struct Part {
    int material;  // in model_.materials, -1 for none
    int surface;   // in the mesh's surfaces
    std::unordered_map<Corner, int, CornerHash> shared;
  };
  struct Material {
    std::string name;
    float rgb[3];
    float alpha, shine;
    std::string texture;
    bool texture_options;
    int made;  // its index in model_.materials once a face uses it, else -1
  };

  void Parse();
  void OnVertex(float x, float y, float z);
  void OnNormal(float x, float y, float z);
  void OnTexCoord(float u, float v);
  void OnFace(const tinyobj::index_t* corners, int count);
  void OnPartChange() { part_ = nullptr; }
  void Finish();

  int Resolve(int raw, std::size_t count, const char* what, bool optional) const;
  Part& CurrentPart();
  void NewSurface(Part& part);
  void AddTriangle(Part& part, const Corner& a, const Corner& b, const Corner& c);
  int VertexOf(Part& part, const Corner& c);
  void AddMaterial(Material m);
  int MaterialFor(const std::string& material);
  int TextureFor(const std::string& file);
  TModelDesc::Surface& SurfaceOf(const Part& part) {
    return model_.meshes[0].surfaces[static_cast<std::size_t>(part.surface)];
  }

  void CheckExponents(const std::string& text, const std::string& where) const;
  void CheckFinite(std::initializer_list<float> values, const char* what) const;
  void Charge(const char* what, std::int64_t count, std::int64_t bytes);
  void WarnOnce(const std::string& kind, const std::string& detail);
  [[noreturn]] void Fail(const std::string& what) const { throw TModelError(name_ + ": " + what); }

  const std::string& text_;
  const std::string& name_;
  MaterialSource source_;
  TextBuffer buffer_;
  TLoadBudget budget_;
  obj_detail::EarClipper clipper_;
  TModelDesc model_;

  std::vector<float> positions_, colours_, normals_, tex_coords_;
  std::vector<char> coloured_;
  bool any_colour_ = false;
  bool missing_normals_ = false;
  std::size_t faces_ = 0;

  std::string object_, group_, material_;
  std::map<std::string, std::unique_ptr<Part>> parts_;
  Part* part_ = nullptr;
  std::vector<Material> materials_;
  std::map<std::string, std::size_t> material_index_;
  std::map<std::string, int> textures_;  // places in model_.textures by file name
  bool missing_library_ = false;

  std::vector<Corner> corners_;
  std::vector<obj_detail::Point3> points_;
  std::set<std::string> warned_;
};

void ObjReader::WarnOnce(const std::string& kind, const std::string& detail) {
  if (!warned_.insert(kind).second) return;
  platform::DebugLog(name_ + ": " + detail + " (not reported again)");
}

void ObjReader::Charge(const char* what, std::int64_t count, std::int64_t bytes) {
  model_.Charge(what, count, bytes);
}

void ObjReader::CheckExponents(const std::string& text, const std::string& where) const {
  // The parser reads a number's exponent into an int, which overflows (undefined behaviour) at
  // ten digits: such text is refused before it is parsed. No real number needs them.
  for (std::size_t e = text.find_first_of("eE"); e != std::string::npos;
       e = text.find_first_of("eE", e + 1)) {
    if (e == 0 || !(std::isdigit(static_cast<unsigned char>(text[e - 1])) || text[e - 1] == '.')) {
      continue;
    }
    std::size_t digits = e + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    const std::size_t end = text.find_first_not_of("0123456789", digits);
    if ((end == std::string::npos ? text.size() : end) - digits >= 10) {
      Fail(where + "a number whose exponent has ten or more digits, at byte " + std::to_string(e));
    }
  }
}

void ObjReader::CheckFinite(std::initializer_list<float> values, const char* what) const {
  for (float f : values) {
    if (!std::isfinite(f)) Fail(std::string(what) + " with a number beyond the float range");
  }
}

void ObjReader::Read() {
  model_.file = name_;
  model_.file_bytes = static_cast<std::int64_t>(text_.size());
  const std::size_t zero = text_.find('\0');
  if (zero != std::string::npos) {
    Fail("not a text file: byte " + std::to_string(zero) + " is zero (UTF-16 text is not read)");
  }
  CheckExponents(text_, "");
  // One mesh node, under the caller's parent, holds every surface.
  model_.nodes.emplace_back();
  model_.nodes[0].mesh = 0;
  model_.meshes.emplace_back();
  Parse();
  Finish();
}

void ObjReader::Parse() {
  tinyobj::callback_t calls;
  calls.vertex_cb = [](void* r, float x, float y, float z, float) {
    static_cast<ObjReader*>(r)->OnVertex(x, y, z);
  };
  calls.normal_cb = [](void* r, float x, float y, float z) {
    static_cast<ObjReader*>(r)->OnNormal(x, y, z);
  };
  calls.texcoord_cb = [](void* r, float u, float v, float) {
    static_cast<ObjReader*>(r)->OnTexCoord(u, v);
  };
  calls.index_cb = [](void* r, tinyobj::index_t* corners, int count) {
    static_cast<ObjReader*>(r)->OnFace(corners, count);
  };
  calls.usemtl_cb = [](void* r, const char* name, int) {
    auto* reader = static_cast<ObjReader*>(r);
    reader->material_ = Trim(name);
    reader->OnPartChange();
  };
  calls.group_cb = [](void* r, const char** names, int count) {
    auto* reader = static_cast<ObjReader*>(r);
    reader->group_.clear();
    for (int i = 0; i < count; ++i) reader->group_ += (i > 0 ? " " : "") + std::string(names[i]);
    reader->OnPartChange();
  };
  calls.object_cb = [](void* r, const char* name) {
    auto* reader = static_cast<ObjReader*>(r);
    reader->object_ = Trim(name);
    reader->group_.clear();
    reader->OnPartChange();
  };
  std::istream in(&buffer_);
  std::string warn, err;
  tinyobj::LoadObjWithCallback(in, calls, this, this, &warn, &err);
}

void ObjReader::OnVertex(float x, float y, float z) {
  CheckFinite({x, y, z}, "a vertex");
  Charge("positions", 1, kPositionBytes);
  positions_.insert(positions_.end(), {x, y, z});
  // The colour follows the position on the same line, which the parser has just read.
  const std::string line = buffer_.LastLine();
  const char* token = line.c_str() + std::strspn(line.c_str(), " \t");
  float r = 1, g = 1, b = 1;
  bool coloured = false;
  if (token[0] == 'v' && (token[1] == ' ' || token[1] == '\t')) {
    token += 2;
    float px, py, pz;
    coloured = tinyobj::parseVertexWithColor(&px, &py, &pz, &r, &g, &b, &token);
  }
  colours_.insert(colours_.end(), {Unit(r), Unit(g), Unit(b)});
  coloured_.push_back(coloured ? 1 : 0);
  any_colour_ = any_colour_ || coloured;
}

void ObjReader::OnNormal(float x, float y, float z) {
  CheckFinite({x, y, z}, "a normal");
  Charge("normals", 1, kNormalBytes);
  normals_.insert(normals_.end(), {x, y, z});
}

void ObjReader::OnTexCoord(float u, float v) {
  CheckFinite({u, v}, "a texture coordinate");
  Charge("texture coordinates", 1, kTexCoordBytes);
  tex_coords_.insert(tex_coords_.end(), {u, v});
}

int ObjReader::Resolve(int raw, std::size_t count, const char* what, bool optional) const {
  // The parser passes 0 for an index the corner does not give.
  if (raw == 0 && optional) return -1;
  const std::int64_t n = static_cast<std::int64_t>(count);
  const std::int64_t i = raw > 0 ? std::int64_t{raw} - 1 : n + raw;
  if (raw == 0 || i < 0 || i >= n) {
    Fail("face " + std::to_string(faces_) + " names " + what + " " + std::to_string(raw) + " of " +
         std::to_string(n));
  }
  return static_cast<int>(i);
}

void ObjReader::OnFace(const tinyobj::index_t* indices, int count) {
  ++faces_;
  if (count < 3) {
    WarnOnce("short face", "faces with fewer than three corners are skipped");
    return;
  }
  if (count > kMaxFaceCorners) {
    WarnOnce("long face", "faces of more than " + std::to_string(kMaxFaceCorners) +
                              " corners are skipped (face " + std::to_string(faces_) + " has " +
                              std::to_string(count) + ")");
    return;
  }
  corners_.resize(count);
  points_.resize(count);
  for (int k = 0; k < count; ++k) {
    Corner& c = corners_[k];
    c.v = Resolve(indices[k].vertex_index, positions_.size() / 3, "vertex", false);
    c.vt = Resolve(indices[k].texcoord_index, tex_coords_.size() / 2, "texture coordinate", true);
    c.vn = Resolve(indices[k].normal_index, normals_.size() / 3, "normal", true);
    const float* p = &positions_[3 * static_cast<std::size_t>(c.v)];
    points_[k] = {p[0], p[1], p[2]};
  }
  const std::vector<int>& tris = clipper_.Triangulate(points_);
  if (clipper_.GaveUp()) {
    WarnOnce("clip budget", "polygons too large to cut with care; the rest are cut as fans");
  }
  Part& part = CurrentPart();
  // Corners reversed: the mirror into engine space turns the front side round.
  for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
    AddTriangle(part, corners_[tris[t]], corners_[tris[t + 2]], corners_[tris[t + 1]]);
  }
}

ObjReader::Part& ObjReader::CurrentPart() {
  if (part_ != nullptr) return *part_;
  // Names come from single lines, so a line break cannot occur in them.
  std::unique_ptr<Part>& part = parts_[object_ + '\n' + group_ + '\n' + material_];
  if (!part) {
    part = std::make_unique<Part>();
    part->material = MaterialFor(material_);
    NewSurface(*part);
  }
  part_ = part.get();
  return *part_;
}

void ObjReader::NewSurface(Part& part) {
  Charge("surfaces", 1, kSurfaceBytes);
  std::vector<TModelDesc::Surface>& surfaces = model_.meshes[0].surfaces;
  part.surface = static_cast<int>(surfaces.size());
  surfaces.emplace_back();
  surfaces.back().material = part.material;
  part.shared.clear();
}

void ObjReader::AddTriangle(Part& part, const Corner& a, const Corner& b, const Corner& c) {
  int fresh = 0;
  for (const Corner* k : {&a, &b, &c}) fresh += part.shared.count(*k) == 0 ? 1 : 0;
  if (SurfaceOf(part).Vertices() + fresh > kMaxSurfaceVerts) NewSurface(part);
  const int ia = VertexOf(part, a), ib = VertexOf(part, b), ic = VertexOf(part, c);
  Charge("triangles", 1, kTriangleBytes);
  // Corners reversed, as a surface stores them.
  SurfaceOf(part).tris.insert(SurfaceOf(part).tris.end(),
                              {static_cast<std::uint16_t>(ic), static_cast<std::uint16_t>(ib),
                               static_cast<std::uint16_t>(ia)});
}

int ObjReader::VertexOf(Part& part, const Corner& c) {
  const auto found = part.shared.find(c);
  if (found != part.shared.end()) return found->second;
  Charge("vertices", 1, kVertexBytes);
  TModelDesc::Surface& s = SurfaceOf(part);
  const int i = s.Vertices();
  const std::size_t v = static_cast<std::size_t>(c.v);
  const float* p = &positions_[3 * v];
  float u = 0, tv = 0;
  if (c.vt >= 0) {
    u = tex_coords_[2 * static_cast<std::size_t>(c.vt)];
    tv = 1 - tex_coords_[2 * static_cast<std::size_t>(c.vt) + 1];
  }
  // The surface's layout undoes the mirror into the engine's space: positions and normals go in
  // as the file has them.
  s.coords.insert(s.coords.end(), {p[0], p[1], p[2]});
  s.tex0.insert(s.tex0.end(), {u, tv});
  if (c.vn >= 0) {
    const float* n = &normals_[3 * static_cast<std::size_t>(c.vn)];
    s.normals.insert(s.normals.end(), {n[0], n[1], n[2]});
  } else {
    s.normals.insert(s.normals.end(), {0, 0, 0});
    missing_normals_ = true;
  }
  // Colours through the 0..255 form VertexColor takes, as surfaces store them.
  if (coloured_[v]) {
    const float* rgb = &colours_[3 * v];
    s.colors.insert(s.colors.end(), {rgb[0] * 255 / 255.0f, rgb[1] * 255 / 255.0f,
                                     rgb[2] * 255 / 255.0f, 1});
  } else {
    s.colors.insert(s.colors.end(), {1, 1, 1, 1});
  }
  part.shared.emplace(c, i);
  return i;
}

bool ObjReader::operator()(const std::string& library, std::vector<tinyobj::material_t>* materials,
                           std::map<std::string, int>* names, std::string* warn, std::string* err) {
  const std::optional<std::string> text = source_(library);
  if (!text) {
    platform::DebugLog(name_ + ": material library " + library +
                       " not found; its materials are left out");
    missing_library_ = true;
    return false;
  }
  CheckExponents(*text, "material library " + library + ": ");
  // The parser carries "Kd was given" over from one material to the next, and a map without
  // Kd gets a stand-in colour only when no earlier material had Kd; so it is given one material
  // at a time. Each is a large record, in a table that grows by doubling.
  const std::vector<std::size_t> starts = MaterialStarts(*text);
  Charge("materials", static_cast<std::int64_t>(starts.size()), 2 * sizeof(tinyobj::material_t));
  const std::size_t first = materials->size();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    TextBuffer buffer(*text, starts[i], i + 1 < starts.size() ? starts[i + 1] : text->size());
    std::istream in(&buffer);
    tinyobj::LoadMtl(names, materials, &in, warn, err);
  }
  for (std::size_t i = first; i < materials->size(); ++i) {
    const tinyobj::material_t& m = (*materials)[i];
    AddMaterial({Trim(m.name),
                 {Unit(m.diffuse[0]), Unit(m.diffuse[1]), Unit(m.diffuse[2])},
                 Unit(m.dissolve),
                 Unit(m.shininess / 1000),
                 Trim(m.diffuse_texname),
                 HasOptions(m.diffuse_texopt),
                 -1});
  }
  return true;
}

void ObjReader::AddMaterial(Material m) {
  // The first definition of a name holds, as in the parser's own table.
  if (material_index_.emplace(m.name, materials_.size()).second) {
    materials_.push_back(std::move(m));
  }
}

int ObjReader::MaterialFor(const std::string& name) {
  if (name.empty()) return -1;
  if (material_index_.count(name) == 0) {
    // A plain brush that carries the name; said once unless its library was missing.
    if (!missing_library_) {
      WarnOnce("undefined material",
               "material \"" + name + "\" is not in the model's material libraries");
    }
    AddMaterial({name, {1, 1, 1}, 1, 0, std::string(), false, -1});
  }
  Material& m = materials_[material_index_.at(name)];
  if (m.made < 0) {
    TModelDesc::Material b;
    // As CreateBrush takes colours: in the 0..255 form.
    b.red = m.rgb[0] * 255 / 255.0f;
    b.green = m.rgb[1] * 255 / 255.0f;
    b.blue = m.rgb[2] * 255 / 255.0f;
    b.name = m.name;
    b.alpha = m.alpha;
    if (m.alpha < 1) b.blend = 1;
    b.shine = m.shine;
    if (!m.texture.empty()) {
      if (m.texture_options) {
        WarnOnce("texture options", "texture options (as for " + m.texture + ") are ignored");
      }
      b.textures[0] = TextureFor(m.texture);
    }
    m.made = static_cast<int>(model_.materials.size());
    model_.materials.push_back(std::move(b));
  }
  return m.made;
}

int ObjReader::TextureFor(const std::string& file) {
  const auto found = textures_.find(file);
  if (found != textures_.end()) return found->second;
  // A texture that does not load is logged by LoadTexture; the current folder is the model's
  // (LoadObj). A name refused leaves the entry without a file, and so without a texture.
  TModelDesc::Texture t;
  t.file = ResolveNamedFile(name_, "", file).value_or(std::string());
  t.flags = kTextureFlags;
  const int index = static_cast<int>(model_.textures.size());
  model_.textures.push_back(std::move(t));
  textures_.emplace(file, index);
  return index;
}

void ObjReader::Finish() {
  std::vector<TModelDesc::Surface>& surfaces = model_.meshes[0].surfaces;
  if (missing_normals_) {
    for (TModelDesc::Surface& s : surfaces) s.smooth_normals = true;
  }
  if (any_colour_) {
    // Every surface's brush draws the vertex colours, a plain one included.
    for (TModelDesc::Material& m : model_.materials) m.fx |= kFxVertexColors;
    int plain = -1;
    for (TModelDesc::Surface& s : surfaces) {
      if (s.material >= 0) continue;
      if (plain < 0) {
        plain = static_cast<int>(model_.materials.size());
        model_.materials.emplace_back();
        model_.materials.back().fx = kFxVertexColors;
      }
      s.material = plain;
    }
  }
  if (surfaces.empty()) platform::DebugLog(name_ + ": no faces; the mesh is empty");
}

TMesh* Load(const std::string& text, const std::string& name, MaterialSource materials,
            TEntity* parent) {
  ObjReader reader(text, name, std::move(materials));
  try {
    reader.Read();
  } catch (const TModelError&) {
    throw;
  } catch (const std::exception& e) {
    // The parser's own failures (allocation, a table lookup) end the load the same way.
    throw TModelError(name + ": " + e.what());
  }
  // Built while the reader's budget is open.
  return TModelBuilder::Build(reader.Model(), parent);
}

}  // namespace

TMesh* TModelObj::LoadObj(const std::string& file, TEntity* parent) {
  std::string why;
  const std::optional<std::string> text = ReadText(file, &why);
  if (!text) throw TModelError(file + ": cannot be read: " + why);
  platform::DirGuard restore_dir;
  // Material libraries and textures are named relative to the model's folder.
  const std::size_t sep = file.find_last_of("\\/");
  if (sep != std::string::npos && sep > 0) platform::ChangeDir(file.substr(0, sep));
  const MaterialSource libraries = [&file](const std::string& library) {
    const std::optional<std::string> path = ResolveNamedFile(file, "", library);
    return path ? ReadText(*path, nullptr) : std::nullopt;
  };
  return Load(*text, file, libraries, parent);
}

TMesh* TModelObj::LoadObjText(const std::string& obj_text,
                              const std::optional<std::string>& mtl_text, const std::string& name,
                              TEntity* parent) {
  const MaterialSource given = [&mtl_text](const std::string&) { return mtl_text; };
  return Load(obj_text, name, given, parent);
}
