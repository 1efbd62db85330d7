// The OBJ reader: positions, texture coordinates, normals and vertex colours (the
// "v x y z r g b" extension) of a Wavefront OBJ file, its faces of any number of corners with
// absolute or relative (negative) indices, its objects and groups, and the materials of its MTL
// libraries: diffuse colour (Kd), diffuse map (map_Kd), dissolve (d, or Tr as 1 - d) and
// shininess (Ns, 0..1000). Lines, points, curves and smoothing groups are not read.
//
// The statements are read here, straight from the file's bytes: numbers are rounded as the
// nearest float to their decimal value, and a word that does not start with a number reads as
// that value's default (0). MTL libraries are read by tinyobjloader (header-only, compiled here),
// one material at a time. Faces are parsed whole and cut into triangles here
// (obj_triangulate.cpp), so that concave polygons come out right.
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
// or more digits (in the file, or anywhere in a material library, whose parser cannot read
// them), a zero byte (binary files and UTF-16 text) or a model that needs more memory than its
// size allows (below) raises a TModelError naming the file, and nothing is built. Files from
// real exporters have none of these. Faces of fewer than three
// corners, which some exporters do write, and faces of more than kMaxFaceCorners are skipped with
// one log line. Unknown statements are ignored, as the format asks.
//
// Memory: every array the load fills (the positions, the materials, the surfaces) is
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
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <streambuf>
#include <string_view>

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
// normal, colour, two texture-coordinate pairs) with its slots in the sharing table (at most
// four of 16 bytes); a triangle;
// a surface with its brush.
constexpr std::int64_t kPositionBytes = 2 * (6 * sizeof(float) + 1);
constexpr std::int64_t kNormalBytes = 2 * 3 * sizeof(float);
constexpr std::int64_t kTexCoordBytes = 2 * 2 * sizeof(float);
constexpr std::int64_t kVertexBytes = 2 * 14 * sizeof(float) + 64;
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
  const std::optional<platform::FileBuffer> bytes = platform::ReadWholeFile(path, error);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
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
};

// The lines of a text, without their line breaks (LF, CR or CR LF). The next LF and the next CR
// are each looked for once, so a text that uses only one of them is still read in one pass.
class Lines {
 public:
  Lines(const char* begin, const char* end)
      : p_(begin), end_(end), lf_(Find(begin, '\n')), cr_(Find(begin, '\r')) {}

  // The next line in [*first, *last); false at the end of the text.
  bool Next(const char** first, const char** last) {
    if (p_ == end_) return false;
    if (lf_ < p_) lf_ = Find(p_, '\n');
    if (cr_ < p_) cr_ = Find(p_, '\r');
    const char* stop = std::min(lf_, cr_);
    *first = p_;
    *last = stop;
    p_ = stop == end_ ? end_ : stop + 1;
    if (stop != end_ && *stop == '\r' && p_ != end_ && *p_ == '\n') ++p_;
    return true;
  }

 private:
  const char* Find(const char* from, char c) const {
    if (from == end_) return end_;  // an empty text may have no storage at all
    const void* found = std::memchr(from, c, static_cast<std::size_t>(end_ - from));
    return found != nullptr ? static_cast<const char*>(found) : end_;
  }
  const char* p_;
  const char* end_;
  const char* lf_;
  const char* cr_;
};

// Values added at the end of an array one vertex at a time: a loop of push_backs, which compilers
// make far shorter than an insert of an initializer list.
template <class T>
void Append(std::vector<T>& to, std::initializer_list<typename std::vector<T>::value_type> values) {
  for (T v : values) to.push_back(v);
}

// A vertex's values for an array of a surface that stays empty (every vertex has the default
// fill, as the builder gives an absent array) until a vertex has values of its own (given): then
// the vertices before it get the default. values are the default when not given.
void AppendOrDefault(std::vector<float>& to, int vertex, bool given,
                     std::initializer_list<float> values, float fill) {
  if (to.empty()) {
    if (!given) return;
    to.assign(values.size() * static_cast<std::size_t>(vertex), fill);
  }
  Append(to, values);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return static_cast<unsigned>(c - '0') < 10; }

const char* SkipBlanks(const char* p, const char* end) {
  while (p != end && IsBlank(*p)) ++p;
  return p;
}

// The statement keyword at p, followed by a blank.
bool IsStatement(const char* p, const char* end, const char* word) {
  const std::size_t n = std::strlen(word);
  return static_cast<std::size_t>(end - p) > n && std::memcmp(p, word, n) == 0 && IsBlank(p[n]);
}

enum class NumberRead { kNone, kNumber, kLongExponent };

// The number that [s, end) starts with: [sign] digits [. [digits]] or [sign] . [digits], then an
// optional exponent (e or E, [sign], digits). kNone when the text does not start with one (an
// exponent mark without digits spoils the number); kLongExponent, with *exponent at its mark,
// when the exponent has ten or more digits. The value is the nearest double: exact arithmetic
// where the digits and the power of ten allow it, the C library's strtod otherwise.
NumberRead ReadNumber(const char* s, const char* end, double* out, const char** exponent) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = s;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '+' || *p == '-')) ++p;
  const char* unsigned_start = p;
  std::uint64_t mantissa = 0;
  int digits = 0;       // in the mantissa, from its first non-zero one
  long scale = 0;       // the power of ten the mantissa is multiplied by
  bool inexact = false; // digits beyond the nineteen the mantissa holds
  const auto take = [&](char c, bool fraction) {
    if (digits == 19) {
      inexact = true;
      return;
    }
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    if (mantissa != 0) ++digits;
    if (fraction) --scale;
  };
  bool whole = false, point = false;
  for (; p != end && IsDigit(*p); ++p) take(*p, false), whole = true;
  if (p != end && *p == '.') {
    point = true;
    for (++p; p != end && IsDigit(*p); ++p) take(*p, true);
  }
  if (!whole && !point) return NumberRead::kNone;
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* mark = p++;
    const bool down = p != end && *p == '-';
    if (p != end && (*p == '+' || *p == '-')) ++p;
    const char* first = p;
    while (p != end && IsDigit(*p)) ++p;
    if (p == first) return NumberRead::kNone;
    if (p - first >= 10) {
      *exponent = mark;
      return NumberRead::kLongExponent;
    }
    long power = 0;
    for (const char* d = first; d != p; ++d) power = power * 10 + (*d - '0');
    scale += down ? -power : power;
  }
  double value;
  if (mantissa == 0 && !inexact) {
    value = 0;
  } else if (!inexact && mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
    // Both factors are exact doubles, so the one rounding gives the nearest double.
    const double m = static_cast<double>(mantissa);
    value = scale < 0 ? m / kPow10[-scale] : m * kPow10[scale];
  } else {
    value = std::strtod(std::string(unsigned_start, p).c_str(), nullptr);
  }
  *out = negative ? -value : value;
  return NumberRead::kNumber;
}

int ReadAnyIndex(const char* p, const char* end);

// The number at *p when it is the commonest kind, [-]digits.digits with at most 15 digits and
// nothing else up to the next blank: its value as ReadNumber gives it (the mantissa is exact,
// and so is the one division), and *p past it. False, with *p as it was, for anything else.
bool PlainDecimal(const char** p, const char* end, float* out) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* q = *p;
  const bool negative = q != end && *q == '-';
  if (negative) ++q;
  std::uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  // Past 15 digits the loops stop at a digit, which ends the short path.
  for (; q != end && IsDigit(*q) && digits < 16; ++q, ++digits) {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
  }
  if (digits == 0 || q == end || *q != '.') return false;
  for (++q; q != end && IsDigit(*q) && digits < 16; ++q, ++digits, ++fraction) {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
  }
  if (digits > 15 || (q != end && !IsBlank(*q))) return false;
  const double value = static_cast<double>(mantissa) / kPow10[fraction];
  *out = static_cast<float>(negative ? -value : value);
  *p = q;
  return true;
}

// A face corner's index as the C library's atoi reads it (leading white space, a sign, digits;
// 0 without digits), held within the int range, whose ends no model reaches.
int ReadIndex(const char* p, const char* end) {
  // Most indices are a few digits that end at a slash or a blank.
  int value = 0;
  const char* q = p;
  for (; q != end && IsDigit(*q) && q - p < 9; ++q) value = value * 10 + (*q - '0');
  if (q != p && (q == end || !IsDigit(*q))) return value;
  return ReadAnyIndex(p, end);
}

// ReadIndex for any text.
int ReadAnyIndex(const char* p, const char* end) {
  while (p != end && (IsBlank(*p) || *p == '\v' || *p == '\f')) ++p;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '+' || *p == '-')) ++p;
  std::int64_t value = 0;
  for (; p != end && IsDigit(*p); ++p) {
    if (value <= INT_MAX) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// Past a corner's number: to the next slash or blank.
const char* SkipIndex(const char* p, const char* end) {
  while (p != end && *p != '/' && !IsBlank(*p)) ++p;
  return p;
}

// A material library statement's file names: split at spaces, a backslash taking the next
// character as it stands; a trailing empty name is kept.
std::vector<std::string> LibraryNames(const char* p, const char* end) {
  std::vector<std::string> names;
  std::string name;
  for (; p != end; ++p) {
    if (*p == '\\' && p + 1 != end) {
      name += *++p;
    } else if (*p == '\\') {
      break;
    } else if (*p == ' ') {
      if (!name.empty()) names.push_back(std::move(name));
      name.clear();
    } else {
      name += *p;
    }
  }
  names.push_back(std::move(name));
  return names;
}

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

class ObjReader {
 public:
  ObjReader(std::string_view text, const std::string& name, MaterialSource materials)
      : text_(text),
        name_(name),
        source_(std::move(materials)),
        budget_(kBudgetPerFileByte * static_cast<std::int64_t>(text.size()) + kBudgetSlack),
        clipper_(kClipSteps + kClipStepsPerByte * static_cast<std::int64_t>(text.size())) {}

  // Reads the model into its description; a failure throws.
  void Read();
  TModelDesc& Model() { return model_; }

 private:
  // A face corner as the file gives it: position, texture coordinate and normal numbers, counted
  // from 1, or back from the last one read when negative; 0 where the corner has none.
  struct RawCorner {
    int v = 0, vt = 0, vn = 0;
  };
  // A face corner: position, texture coordinate and normal numbers (-1: none).
  struct Corner {
    int v, vt, vn;
    bool operator==(const Corner& o) const { return v == o.v && vt == o.vt && vn == o.vn; }
  };
  // The vertices a surface has made, by corner: open addressing, at most half full.
  class CornerTable {
   public:
    // The vertex made for c, or -1.
    int Find(const Corner& c) const {
      if (slots_.empty()) return -1;
      for (std::size_t i = Home(c);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& s = slots_[i];
        if (s.vertex < 0) return -1;
        if (s.corner == c) return s.vertex;
      }
    }
    // Records c (not yet in the table) as vertex.
    void Add(const Corner& c, int vertex) {
      if (2 * (count_ + 1) > slots_.size()) Grow();
      std::size_t i = Home(c);
      while (slots_[i].vertex >= 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = {c, vertex};
      ++count_;
    }
    void Clear() {
      slots_.clear();
      count_ = 0;
    }

   private:
    struct Slot {
      Corner corner;
      int vertex;
    };
    std::size_t Home(const Corner& c) const {
      std::uint64_t h = static_cast<std::uint32_t>(c.v) * 0x9E3779B97F4A7C15ull ^
                        static_cast<std::uint32_t>(c.vt) * 0xC2B2AE3D27D4EB4Full ^
                        static_cast<std::uint32_t>(c.vn) * 0x165667B19E3779F9ull;
      h ^= h >> 29;
      return static_cast<std::size_t>(h) & (slots_.size() - 1);
    }
    void Grow() {
      std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()), Slot{{0, 0, 0}, -1});
      old.swap(slots_);
      count_ = 0;
      for (const Slot& s : old) {
        if (s.vertex >= 0) Add(s.corner, s.vertex);
      }
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
  };
  // The surface the faces of one object, group and material go to, and the vertices it holds.
  struct Part {
    int material;  // in model_.materials, -1 for none
    int surface;   // in the mesh's surfaces
    CornerTable shared;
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
  bool Number(const char** p, const char* end, float* out) const;
  void OnVertex(const char* p, const char* end);
  void OnNormal(const char* p, const char* end);
  void OnTexCoord(const char* p, const char* end);
  void OnFace(const char* p, const char* end);
  void OnLibraries(const char* p, const char* end);
  bool ReadLibrary(const std::string& library);
  void OnPartChange() { part_ = nullptr; }
  void Finish();

  // The index a corner's number raw names among count (-1 for none when optional); a number
  // outside them fails.
  int Resolve(int raw, std::size_t count, const char* what, bool optional) const {
    if (raw > 0 && static_cast<std::size_t>(raw) <= count) return raw - 1;
    if (raw == 0 && optional) return -1;
    return ResolveOther(raw, count, what, optional);
  }
  int ResolveOther(int raw, std::size_t count, const char* what, bool optional) const;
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

  std::string_view text_;
  const std::string& name_;
  MaterialSource source_;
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
  std::set<std::string> libraries_read_;
  std::vector<tinyobj::material_t> library_materials_;
  std::map<std::string, int> library_names_;

  std::vector<RawCorner> raw_corners_;
  std::vector<Corner> corners_;
  std::vector<obj_detail::Point3> points_;
  std::set<std::string> warned_;
};

void ObjReader::WarnOnce(const std::string& kind, const std::string& detail) {
  if (!warned_.insert(kind).second) return;
  platform::DebugLog(name_ + ": " + detail + " (not reported again)");
}

void ObjReader::Charge(const char* what, std::int64_t count, std::int64_t bytes) {
  // The reader's budget is the load's (or charges it); past it, the description's charge fails
  // the same way and ends the load with the message.
  if (!budget_.Charge(count, bytes)) model_.Charge(what, count, bytes);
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
  if (zero != std::string_view::npos) {
    Fail("not a text file: byte " + std::to_string(zero) + " is zero (UTF-16 text is not read)");
  }
  // One mesh node, under the caller's parent, holds every surface.
  model_.nodes.emplace_back();
  model_.nodes[0].mesh = 0;
  model_.meshes.emplace_back();
  Parse();
  Finish();
}

void ObjReader::Parse() {
  const char* begin = text_.data();
  if (text_.compare(0, 3, kUtf8Mark) == 0) begin += 3;
  Lines lines(begin, text_.data() + text_.size());
  const char* line;
  const char* end;
  while (lines.Next(&line, &end)) {
    const char* p = SkipBlanks(line, end);
    if (p == end || *p == '#') continue;
    const auto blank_at = [end](const char* q) { return q < end && IsBlank(*q); };
    if (p[0] == 'v' && blank_at(p + 1)) {
      OnVertex(p + 2, end);
    } else if (p[0] == 'v' && p + 1 != end && p[1] == 'n' && blank_at(p + 2)) {
      OnNormal(p + 3, end);
    } else if (p[0] == 'v' && p + 1 != end && p[1] == 't' && blank_at(p + 2)) {
      OnTexCoord(p + 3, end);
    } else if (p[0] == 'f' && blank_at(p + 1)) {
      OnFace(p + 2, end);
    } else if (IsStatement(p, end, "usemtl")) {
      material_ = Trim(std::string(p + 7, end));
      OnPartChange();
    } else if (IsStatement(p, end, "mtllib")) {
      OnLibraries(p + 7, end);
    } else if (p[0] == 'g' && blank_at(p + 1)) {
      // The group's names, joined by one space; "g" alone is the default group.
      group_.clear();
      for (p = SkipBlanks(p + 1, end); p != end; p = SkipBlanks(p, end)) {
        const char* word = p;
        while (p != end && !IsBlank(*p)) ++p;
        if (!group_.empty()) group_ += ' ';
        group_.append(word, p);
      }
      OnPartChange();
    } else if (p[0] == 'o' && blank_at(p + 1)) {
      object_ = Trim(std::string(p + 2, end));
      group_.clear();
      OnPartChange();
    }
    // Other statements (lines, curves, smoothing groups ...) are not read.
  }
}

bool ObjReader::Number(const char** p, const char* end, float* out) const {
  const char* word = SkipBlanks(*p, end);
  if (PlainDecimal(&word, end, out)) {
    *p = word;
    return true;
  }
  *p = word;
  while (*p != end && !IsBlank(**p)) ++*p;
  double value;
  const char* exponent = nullptr;
  switch (ReadNumber(word, *p, &value, &exponent)) {
    case NumberRead::kNone:
      return false;
    case NumberRead::kLongExponent:
      Fail("a number whose exponent has ten or more digits, at byte " +
           std::to_string(exponent - text_.data()));
    case NumberRead::kNumber:
      break;
  }
  *out = static_cast<float>(value);
  return true;
}

void ObjReader::OnVertex(const char* p, const char* end) {
  float x = 0, y = 0, z = 0;
  Number(&p, end, &x);
  Number(&p, end, &y);
  Number(&p, end, &z);
  CheckFinite({x, y, z}, "a vertex");
  Charge("positions", 1, kPositionBytes);
  Append(positions_, {x, y, z});
  // "v x y z r g b": a colour when all three numbers follow.
  float r = 1, g = 1, b = 1;
  const bool coloured = Number(&p, end, &r) && Number(&p, end, &g) && Number(&p, end, &b);
  if (!coloured) r = g = b = 1;
  Append(colours_, {Unit(r), Unit(g), Unit(b)});
  coloured_.push_back(coloured ? 1 : 0);
  any_colour_ = any_colour_ || coloured;
}

void ObjReader::OnNormal(const char* p, const char* end) {
  float x = 0, y = 0, z = 0;
  Number(&p, end, &x);
  Number(&p, end, &y);
  Number(&p, end, &z);
  CheckFinite({x, y, z}, "a normal");
  Charge("normals", 1, kNormalBytes);
  Append(normals_, {x, y, z});
}

void ObjReader::OnTexCoord(const char* p, const char* end) {
  float u = 0, v = 0;
  Number(&p, end, &u);
  Number(&p, end, &v);
  CheckFinite({u, v}, "a texture coordinate");
  Charge("texture coordinates", 1, kTexCoordBytes);
  Append(tex_coords_, {u, v});
}

void ObjReader::OnLibraries(const char* p, const char* end) {
  // The first library named that can be read gives the materials; one read before counts.
  for (const std::string& library : LibraryNames(p, end)) {
    if (libraries_read_.count(library) != 0) continue;
    if (ReadLibrary(library)) {
      libraries_read_.insert(library);
      break;
    }
  }
}

int ObjReader::ResolveOther(int raw, std::size_t count, const char* what, bool optional) const {
  // 0: the corner does not give this index.
  if (raw == 0 && optional) return -1;
  const std::int64_t n = static_cast<std::int64_t>(count);
  const std::int64_t i = raw > 0 ? std::int64_t{raw} - 1 : n + raw;
  if (raw == 0 || i < 0 || i >= n) {
    Fail("face " + std::to_string(faces_) + " names " + what + " " + std::to_string(raw) + " of " +
         std::to_string(n));
  }
  return static_cast<int>(i);
}

void ObjReader::OnFace(const char* p, const char* end) {
  // Corners "v", "v/vt", "v//vn" or "v/vt/vn"; those past kMaxFaceCorners are only counted.
  raw_corners_.clear();
  std::size_t count = 0;
  for (p = SkipBlanks(p, end); p != end; p = SkipBlanks(p, end), ++count) {
    RawCorner c;
    c.v = ReadIndex(p, end);
    p = SkipIndex(p, end);
    if (p != end && *p == '/') {
      ++p;
      if (p != end && *p == '/') {
        ++p;
        c.vn = ReadIndex(p, end);
        p = SkipIndex(p, end);
      } else {
        c.vt = ReadIndex(p, end);
        p = SkipIndex(p, end);
        if (p != end && *p == '/') {
          ++p;
          c.vn = ReadIndex(p, end);
          p = SkipIndex(p, end);
        }
      }
    }
    if (count < static_cast<std::size_t>(kMaxFaceCorners)) raw_corners_.push_back(c);
  }
  if (count == 0) return;
  ++faces_;
  if (count < 3) {
    WarnOnce("short face", "faces with fewer than three corners are skipped");
    return;
  }
  if (count > static_cast<std::size_t>(kMaxFaceCorners)) {
    WarnOnce("long face", "faces of more than " + std::to_string(kMaxFaceCorners) +
                              " corners are skipped (face " + std::to_string(faces_) + " has " +
                              std::to_string(count) + ")");
    return;
  }
  corners_.resize(count);
  points_.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    Corner& c = corners_[k];
    c.v = Resolve(raw_corners_[k].v, positions_.size() / 3, "vertex", false);
    c.vt = Resolve(raw_corners_[k].vt, tex_coords_.size() / 2, "texture coordinate", true);
    c.vn = Resolve(raw_corners_[k].vn, normals_.size() / 3, "normal", true);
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
  part.shared.Clear();
}

void ObjReader::AddTriangle(Part& part, const Corner& a, const Corner& b, const Corner& c) {
  int found[3] = {part.shared.Find(a), part.shared.Find(b), part.shared.Find(c)};
  const int fresh = (found[0] < 0) + (found[1] < 0) + (found[2] < 0);
  if (SurfaceOf(part).Vertices() + fresh > kMaxSurfaceVerts) {
    NewSurface(part);
    found[0] = found[1] = found[2] = -1;
  }
  // A corner not found is looked up again as it is added: an earlier corner of the same triangle
  // may have made its vertex.
  const int ia = found[0] >= 0 ? found[0] : VertexOf(part, a);
  const int ib = found[1] >= 0 ? found[1] : VertexOf(part, b);
  const int ic = found[2] >= 0 ? found[2] : VertexOf(part, c);
  Charge("triangles", 1, kTriangleBytes);
  // Corners reversed, as a surface stores them.
  Append(SurfaceOf(part).tris, {static_cast<std::uint16_t>(ic), static_cast<std::uint16_t>(ib),
                                static_cast<std::uint16_t>(ia)});
}

int ObjReader::VertexOf(Part& part, const Corner& c) {
  const int found = part.shared.Find(c);
  if (found >= 0) return found;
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
  Append(s.coords, {p[0], p[1], p[2]});
  AppendOrDefault(s.tex0, i, c.vt >= 0, {u, tv}, 0);
  if (c.vn >= 0) {
    const float* n = &normals_[3 * static_cast<std::size_t>(c.vn)];
    AppendOrDefault(s.normals, i, true, {n[0], n[1], n[2]}, 0);
  } else {
    AppendOrDefault(s.normals, i, false, {0, 0, 0}, 0);
    missing_normals_ = true;
  }
  // Colours through the 0..255 form VertexColor takes, as surfaces store them.
  if (coloured_[v]) {
    const float* rgb = &colours_[3 * v];
    AppendOrDefault(s.colors, i, true,
                    {rgb[0] * 255 / 255.0f, rgb[1] * 255 / 255.0f, rgb[2] * 255 / 255.0f, 1}, 1);
  } else {
    AppendOrDefault(s.colors, i, false, {1, 1, 1, 1}, 1);
  }
  part.shared.Add(c, i);
  return i;
}

bool ObjReader::ReadLibrary(const std::string& library) {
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
  std::vector<tinyobj::material_t>& materials = library_materials_;
  const std::size_t first = materials.size();
  std::string warn, err;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    TextBuffer buffer(*text, starts[i], i + 1 < starts.size() ? starts[i + 1] : text->size());
    std::istream in(&buffer);
    tinyobj::LoadMtl(&library_names_, &materials, &in, &warn, &err);
  }
  for (std::size_t i = first; i < materials.size(); ++i) {
    const tinyobj::material_t& m = materials[i];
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

TMesh* Load(std::string_view text, const std::string& name, MaterialSource materials,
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
  const std::optional<platform::FileBuffer> bytes = platform::ReadWholeFile(file, &why);
  if (!bytes) throw TModelError(file + ": cannot be read: " + why);
  platform::DirGuard restore_dir;
  // Material libraries and textures are named relative to the model's folder.
  const std::size_t sep = file.find_last_of("\\/");
  if (sep != std::string::npos && sep > 0) platform::ChangeDir(file.substr(0, sep));
  const MaterialSource libraries = [&file](const std::string& library) {
    const std::optional<std::string> path = ResolveNamedFile(file, "", library);
    return path ? ReadText(*path, nullptr) : std::nullopt;
  };
  return Load({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, file, libraries,
              parent);
}

TMesh* TModelObj::LoadObjText(const std::string& obj_text,
                              const std::optional<std::string>& mtl_text, const std::string& name,
                              TEntity* parent) {
  const MaterialSource given = [&mtl_text](const std::string&) { return mtl_text; };
  return Load(obj_text, name, given, parent);
}
