// The glTF document: container, JSON check and tinygltf. tinygltf is compiled here, header-only,
// without its image codecs (images are decoded by the platform's decoders) and without its
// default file access (which expands paths through the shell's word expansion).
//
// What tinygltf leaves unchecked is checked first, by the project's own code:
// - the binary container: tinygltf lets the BIN chunk run 8 bytes past the declared length;
// - the JSON: one pass (nlohmann's SAX parser, no document built) that rejects bad syntax,
//   nesting beyond kMaxJsonDepth (tinygltf copies "extras" recursively), properties of the
//   wrong type (tinygltf skips them silently: a "primitives" object gives a mesh with none),
//   and image buffer views outside their buffer (tinygltf forms a pointer at the view's offset
//   before any check).
// Accessors against their buffers, indices, node graphs and numbers are checked where they are
// read (gltf_accessor.cpp, gltf_scene.cpp).
//
// A binary file's BIN chunk: tinygltf would copy it out of the file's bytes into its buffer, a
// fifth of a large model's load. Instead the buffers that lie in it get a uri the file callbacks
// serve (ServeBin), so the chunk goes from the file straight into tinygltf's buffer; where
// tinygltf's own reading of the container would not have given them their bytes, it reads the
// container itself, as ever.
#include <fstream>  // before tinygltf: its writer uses file streams even with TINYGLTF_NO_FS

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include "engine/model/gltf_document.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/model/named_file.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace gltf {

void Fail(const std::string& what) { throw Error(what); }

namespace {

constexpr int kMaxJsonDepth = 64;

// ---- binary container ----

constexpr std::uint32_t kGlbHeader = 20;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Checks the header, the JSON chunk and the optional BIN chunk against the declared length and
// the `total` bytes there are, of which the first `available` are at b (at least the head:
// HeadSize). Returns the declared length; json is set to the JSON chunk.
std::uint32_t CheckContainer(const std::uint8_t* b, std::size_t available, std::uint64_t total,
                             const char*& json, std::size_t& json_size) {
  constexpr std::uint32_t kJson = 0x4E4F534A;
  if (total < kGlbHeader || available < kGlbHeader) Fail("binary glTF shorter than its header");
  if (Le32(&b[4]) != 2) Fail("binary glTF version " + std::to_string(Le32(&b[4])) + " (2 is read)");
  const std::uint32_t length = Le32(&b[8]);
  if (length > total) {
    Fail("binary glTF of " + std::to_string(length) + " bytes in a file of " +
         std::to_string(total));
  }
  const std::uint64_t json_end = std::uint64_t{kGlbHeader} + Le32(&b[12]);
  if (Le32(&b[16]) != kJson || json_end == kGlbHeader || json_end > length) {
    Fail("binary glTF without a JSON chunk inside its length");
  }
  if (json_end < length && (json_end + 8 > length || json_end + 8 + Le32(&b[json_end]) > length)) {
    Fail("binary glTF chunk runs past the end");
  }
  json = reinterpret_cast<const char*>(b + kGlbHeader);
  json_size = static_cast<std::size_t>(json_end - kGlbHeader);
  return length;
}

// ---- JSON check ----

enum class Type { kAny, kObject, kArray, kString, kNumber, kUint, kBool };

const char* TypeName(Type t) {
  switch (t) {
    case Type::kObject:
      return "an object";
    case Type::kArray:
      return "an array";
    case Type::kString:
      return "a string";
    case Type::kNumber:
      return "a number";
    case Type::kUint:
      return "an unsigned integer";
    case Type::kBool:
      return "true or false";
    default:
      return "anything";
  }
}

// The type of a property, and of the members or elements of an object or array.
struct Rule {
  Type type;
  Type elements = Type::kAny;
};

// The properties of the core glTF 2.0 format that the reader or tinygltf uses, by path: member
// names joined with '/', '*' standing for any array index. "extensions" objects (anywhere)
// hold objects; what is inside those, and "extras", is not checked.
const std::unordered_map<std::string, Rule>& Rules() {
  static const std::unordered_map<std::string, Rule> rules = [] {
    using T = Type;
    std::unordered_map<std::string, Rule> r = {
        {"asset", {T::kObject}},
        {"asset/version", {T::kString}},
        {"asset/minVersion", {T::kString}},
        {"scene", {T::kUint}},
        {"extensionsUsed", {T::kArray, T::kString}},
        {"extensionsRequired", {T::kArray, T::kString}},
        {"scenes/*/nodes", {T::kArray, T::kUint}},
        {"nodes/*/children", {T::kArray, T::kUint}},
        {"nodes/*/mesh", {T::kUint}},
        {"nodes/*/skin", {T::kUint}},
        {"nodes/*/camera", {T::kUint}},
        {"nodes/*/matrix", {T::kArray, T::kNumber}},
        {"nodes/*/translation", {T::kArray, T::kNumber}},
        {"nodes/*/rotation", {T::kArray, T::kNumber}},
        {"nodes/*/scale", {T::kArray, T::kNumber}},
        {"nodes/*/weights", {T::kArray, T::kNumber}},
        {"meshes/*/primitives", {T::kArray, T::kObject}},
        {"meshes/*/primitives/*/attributes", {T::kObject, T::kUint}},
        {"meshes/*/primitives/*/indices", {T::kUint}},
        {"meshes/*/primitives/*/material", {T::kUint}},
        {"meshes/*/primitives/*/mode", {T::kUint}},
        {"meshes/*/primitives/*/targets", {T::kArray, T::kObject}},
        {"meshes/*/primitives/*/targets/*", {T::kObject, T::kUint}},
        {"meshes/*/weights", {T::kArray, T::kNumber}},
        {"materials/*/pbrMetallicRoughness", {T::kObject}},
        {"materials/*/pbrMetallicRoughness/baseColorFactor", {T::kArray, T::kNumber}},
        {"materials/*/pbrMetallicRoughness/metallicFactor", {T::kNumber}},
        {"materials/*/pbrMetallicRoughness/roughnessFactor", {T::kNumber}},
        {"materials/*/emissiveFactor", {T::kArray, T::kNumber}},
        {"materials/*/alphaMode", {T::kString}},
        {"materials/*/alphaCutoff", {T::kNumber}},
        {"materials/*/doubleSided", {T::kBool}},
        {"textures/*/sampler", {T::kUint}},
        {"textures/*/source", {T::kUint}},
        {"images/*/uri", {T::kString}},
        {"images/*/mimeType", {T::kString}},
        {"images/*/bufferView", {T::kUint}},
        {"samplers/*/magFilter", {T::kUint}},
        {"samplers/*/minFilter", {T::kUint}},
        {"samplers/*/wrapS", {T::kUint}},
        {"samplers/*/wrapT", {T::kUint}},
        {"skins/*/inverseBindMatrices", {T::kUint}},
        {"skins/*/skeleton", {T::kUint}},
        {"skins/*/joints", {T::kArray, T::kUint}},
        {"animations/*/channels", {T::kArray, T::kObject}},
        {"animations/*/channels/*/sampler", {T::kUint}},
        {"animations/*/channels/*/target", {T::kObject}},
        {"animations/*/channels/*/target/node", {T::kUint}},
        {"animations/*/channels/*/target/path", {T::kString}},
        {"animations/*/samplers", {T::kArray, T::kObject}},
        {"animations/*/samplers/*/input", {T::kUint}},
        {"animations/*/samplers/*/output", {T::kUint}},
        {"animations/*/samplers/*/interpolation", {T::kString}},
        {"accessors/*/bufferView", {T::kUint}},
        {"accessors/*/byteOffset", {T::kUint}},
        {"accessors/*/componentType", {T::kUint}},
        {"accessors/*/normalized", {T::kBool}},
        {"accessors/*/count", {T::kUint}},
        {"accessors/*/type", {T::kString}},
        {"accessors/*/max", {T::kArray, T::kNumber}},
        {"accessors/*/min", {T::kArray, T::kNumber}},
        {"accessors/*/sparse", {T::kObject}},
        {"accessors/*/sparse/count", {T::kUint}},
        {"accessors/*/sparse/indices", {T::kObject}},
        {"accessors/*/sparse/indices/bufferView", {T::kUint}},
        {"accessors/*/sparse/indices/byteOffset", {T::kUint}},
        {"accessors/*/sparse/indices/componentType", {T::kUint}},
        {"accessors/*/sparse/values", {T::kObject}},
        {"accessors/*/sparse/values/bufferView", {T::kUint}},
        {"accessors/*/sparse/values/byteOffset", {T::kUint}},
        {"bufferViews/*/buffer", {T::kUint}},
        {"bufferViews/*/byteOffset", {T::kUint}},
        {"bufferViews/*/byteLength", {T::kUint}},
        {"bufferViews/*/byteStride", {T::kUint}},
        {"bufferViews/*/target", {T::kUint}},
        {"buffers/*/uri", {T::kString}},
        {"buffers/*/byteLength", {T::kUint}},
    };
    // The top-level arrays hold objects, each of which may have a name.
    for (const char* list :
         {"accessors", "animations", "buffers", "bufferViews", "cameras", "images", "materials",
          "meshes", "nodes", "samplers", "scenes", "skins", "textures"}) {
      r[list] = {T::kArray, T::kObject};
      r[std::string(list) + "/*/name"] = {T::kString};
    }
    for (const char* info :
         {"pbrMetallicRoughness/baseColorTexture", "pbrMetallicRoughness/metallicRoughnessTexture",
          "normalTexture", "occlusionTexture", "emissiveTexture"}) {
      const std::string base = std::string("materials/*/") + info;
      r[base] = {T::kObject};
      r[base + "/index"] = {T::kUint};
      r[base + "/texCoord"] = {T::kUint};
      r[base + "/scale"] = {T::kNumber};
      r[base + "/strength"] = {T::kNumber};
    }
    return r;
  }();
  return rules;
}

// Buffer-view numbers gathered by the check, by the index of the object they belong to.
struct Numbers {
  std::vector<std::uint64_t> value;
  std::vector<bool> present;
  void Set(std::size_t index, std::uint64_t v) {
    if (index >= value.size()) {
      value.resize(index + 1, 0);
      present.resize(index + 1, false);
    }
    value[index] = v;
    present[index] = true;
  }
  bool Get(std::size_t index, std::uint64_t& v) const {
    if (index >= value.size() || !present[index]) return false;
    v = value[index];
    return true;
  }
  void Clear() {
    value.clear();
    present.clear();
  }
};

// The SAX handler of the check. The path of the current value is kept twice: as a pattern
// ("meshes/*/primitives") for the rules and as frames (keys and indices) for messages.
class JsonCheck {
 public:
  using json = nlohmann::json;

  bool null() { return Value(Kind::kNull); }
  bool boolean(bool) { return Value(Kind::kBool); }
  bool number_integer(json::number_integer_t) { return Value(Kind::kInt); }
  bool number_unsigned(json::number_unsigned_t v) {
    if (!Value(Kind::kUint)) return false;
    Record(v);
    return true;
  }
  bool number_float(json::number_float_t, const json::string_t&) { return Value(Kind::kFloat); }
  bool string(json::string_t& v) {
    if (!Value(Kind::kString)) return false;
    RecordString(v);
    return true;
  }
  bool binary(json::binary_t&) { return Value(Kind::kString); }
  bool start_object(std::size_t) { return Value(Kind::kObject) && Push(false); }
  bool end_object() { return Pop(); }
  bool start_array(std::size_t) { return Value(Kind::kArray) && Push(true); }
  bool end_array() { return Pop(); }
  bool key(json::string_t& k) {
    frames_.back().key = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // nlohmann's messages start with "[json.exception.parse_error.101] parse error at ...".
    const std::string what = e.what();
    const std::size_t at = what.find("] ");
    error = "JSON " + (at == std::string::npos ? what : what.substr(at + 2));
    return false;
  }

  // Image buffer views that leave their buffer: tinygltf would form a pointer past it.
  void CheckImageViews() {
    for (std::size_t i = 0; i < image_view_.present.size(); ++i) {
      std::uint64_t view = 0, buffer = 0, offset = 0, length = 0, size = 0;
      // A missing buffer, view length or buffer length fails tinygltf's own parse.
      if (!image_view_.Get(i, view) || !view_buffer_.Get(view, buffer) ||
          !view_length_.Get(view, length) || !buffer_length_.Get(buffer, size)) {
        continue;
      }
      view_offset_.Get(view, offset);
      if (offset > size || length > size - offset) {
        Fail("image " + std::to_string(i) + ": buffer view " + std::to_string(view) +
             " runs past the end of buffer " + std::to_string(buffer));
      }
    }
  }

  // The top-level buffers as tinygltf will read them: each one's byteLength, uri and name (the
  // last given of each; an empty uri counts as none).
  struct Buffer {
    bool has_length = false;
    std::uint64_t length = 0;
    std::string uri, name;
    bool has_name = false;
  };
  std::vector<Buffer> Buffers() const {
    std::vector<Buffer> out(buffer_count_);
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i].has_length = buffer_length_.Get(i, out[i].length);
      const auto uri = buffer_uri_.find(i);
      if (uri != buffer_uri_.end()) out[i].uri = uri->second;
      const auto name = buffer_name_.find(i);
      out[i].has_name = name != buffer_name_.end();
      if (out[i].has_name) out[i].name = name->second;
    }
    return out;
  }

  std::string error;

 private:
  enum class Kind { kNull, kBool, kInt, kUint, kFloat, kString, kObject, kArray };

  struct Frame {
    bool array;
    std::size_t pattern_length;  // of the container's own pattern
    Type elements;
    std::size_t count = 0;  // array: elements so far
    std::string key;        // object: the current member
  };

  static bool Fits(Type want, Kind got) {
    switch (want) {
      case Type::kAny:
        return true;
      case Type::kObject:
        return got == Kind::kObject;
      case Type::kArray:
        return got == Kind::kArray;
      case Type::kString:
        return got == Kind::kString;
      case Type::kNumber:
        return got == Kind::kInt || got == Kind::kUint || got == Kind::kFloat;
      case Type::kUint:
        return got == Kind::kUint;
      case Type::kBool:
        return got == Kind::kBool;
    }
    return false;
  }

  // Places a value in its container (pattern and frame) and checks its type.
  bool Value(Kind kind) {
    Type want = Type::kObject;  // the document itself
    rule_ = {Type::kAny};
    if (!frames_.empty()) {
      Frame& f = frames_.back();
      pattern_.resize(f.pattern_length);
      if (f.pattern_length > 0) pattern_ += '/';
      pattern_ += f.array ? std::string("*") : f.key;
      if (f.array) ++f.count;
      const auto& rules = Rules();
      const auto it = rules.find(pattern_);
      if (it != rules.end()) {
        rule_ = it->second;
      } else if (!f.array && f.key == "extensions") {
        rule_ = {Type::kObject, Type::kObject};
      } else {
        rule_ = {f.elements};
      }
      want = rule_.type;
    }
    if (Fits(want, kind)) return true;
    error = Where() + " should be " + TypeName(want);
    return false;
  }

  bool Push(bool array) {
    if (static_cast<int>(frames_.size()) >= kMaxJsonDepth) {
      error = "JSON nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
      return false;
    }
    if (frames_.size() == 1 && array) {
      // A top-level array given twice: tinygltf reads the last one.
      if (pattern_ == "images") image_view_.Clear();
      if (pattern_ == "bufferViews") {
        view_buffer_.Clear();
        view_offset_.Clear();
        view_length_.Clear();
      }
      if (pattern_ == "buffers") {
        buffer_length_.Clear();
        buffer_uri_.clear();
        buffer_name_.clear();
        buffer_count_ = 0;
      }
    }
    // A buffer's object: the buffers counted so far.
    if (frames_.size() == 2 && frames_[1].array && frames_[0].key == "buffers" && !array) {
      buffer_count_ = frames_[1].count;
    }
    frames_.push_back({array, pattern_.size(), rule_.elements, 0, {}});
    return true;
  }

  bool Pop() {
    frames_.pop_back();
    return true;
  }

  // Keeps the numbers the image-view check needs.
  void Record(std::uint64_t v) {
    if (frames_.size() != 3 || !frames_[1].array) return;
    const std::size_t index = frames_[1].count - 1;
    const std::string& top = frames_[0].key;
    const std::string& member = frames_[2].key;
    if (top == "images" && member == "bufferView") image_view_.Set(index, v);
    if (top == "bufferViews" && member == "buffer") view_buffer_.Set(index, v);
    if (top == "bufferViews" && member == "byteOffset") view_offset_.Set(index, v);
    if (top == "bufferViews" && member == "byteLength") view_length_.Set(index, v);
    if (top == "buffers" && member == "byteLength") buffer_length_.Set(index, v);
  }

  void RecordString(const std::string& v) {
    if (frames_.size() != 3 || !frames_[1].array || frames_[0].key != "buffers") return;
    const std::size_t index = frames_[1].count - 1;
    if (frames_[2].key == "uri") buffer_uri_[index] = v;
    if (frames_[2].key == "name") buffer_name_[index] = v;
  }

  // The current value's place, as "meshes[0].primitives".
  std::string Where() const {
    std::string where;
    for (const Frame& f : frames_) {
      if (f.array) {
        where += "[" + std::to_string(f.count - 1) + "]";
      } else {
        where += (where.empty() ? "" : ".") + f.key;
      }
    }
    return where.empty() ? "the document" : where;
  }

  std::vector<Frame> frames_;
  std::string pattern_;
  Rule rule_{Type::kAny};
  Numbers image_view_, view_buffer_, view_offset_, view_length_, buffer_length_;
  std::map<std::size_t, std::string> buffer_uri_, buffer_name_;
  std::size_t buffer_count_ = 0;
};

// Checks the JSON; returns its buffers.
std::vector<JsonCheck::Buffer> CheckJson(const char* text, std::size_t size) {
  JsonCheck check;
  nlohmann::json::sax_parse(text, text + size, &check);
  if (!check.error.empty()) Fail(check.error);
  check.CheckImageViews();
  return check.Buffers();
}

// ---- tinygltf callbacks ----

// Keeps an image's encoded bytes when tinygltf holds them in a vector of its own (a data
// URI). For an image in a buffer view the pointer is not used: the view is read later with
// its bounds checked.
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*) {
  if (image->bufferView < 0 && bytes != nullptr && size > 0) {
    image->image.assign(bytes, bytes + size);
  }
  return true;
}

// The BIN chunk of a binary document, when it is read straight into tinygltf's buffers: from
// memory or from the open file, at offset.
struct BinChunk {
  const std::uint8_t* bytes = nullptr;
  platform::FileReader* file = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// External files (buffers; images are left to the reader): found by ResolveNamedFile in the
// model's folder, or refused when the load may not read files.
struct FileAccess {
  bool allowed;
  std::int64_t bytes_read;  // the model file's and those read for it
  const std::string& file;
  const std::string& folder;
  const BinChunk* bin;  // none for a JSON document
};

// tinygltf joins a buffer's uri to the base folder it is given, then to "." (the process's
// current folder, which is not the model's). Given this as its base, the first lookup can be
// told from the second, and the uri taken back whole.
const char kUriBase[] = "\x01uri";
// The uri a binary document's buffers without one are given, so that tinygltf reads them
// through ReadWholeFile (below) rather than copying them out of the container: followed by the
// buffer's length.
const char kBinUri[] = "\x01" "bin:";

bool IsBinUri(const std::string& path) { return path.compare(0, sizeof kBinUri - 1, kBinUri) == 0; }

bool FileExists(const std::string& path, void* user) {
  const auto* access = static_cast<FileAccess*>(user);
  if (IsBinUri(path)) return access->bin != nullptr;
  return access->allowed && platform::FileType(path) == platform::kRegularFile;
}

std::string ExpandFilePath(const std::string& joined, void* user) {
  const auto* access = static_cast<FileAccess*>(user);
  const std::string base = std::string(kUriBase) + "/";
  if (joined.compare(0, base.size(), base) != 0) return std::string();
  const std::string uri = joined.substr(base.size());
  if (IsBinUri(uri)) return uri;
  if (!access->allowed) return std::string();
  return ResolveNamedFile(access->file, access->folder, uri).value_or(std::string());
}

// The first `count` bytes of the BIN chunk (count <= its size, as the buffers were checked).
bool ReadBin(const BinChunk& bin, std::size_t count, std::vector<unsigned char>& out,
             std::string& why) {
  if (bin.bytes != nullptr) {
    out.assign(bin.bytes + bin.offset, bin.bytes + bin.offset + count);
    return true;
  }
  out.resize(count);
  const std::int64_t got =
      bin.file->ReadAt(static_cast<std::int64_t>(bin.offset), out.data(), count, &why);
  if (got == static_cast<std::int64_t>(count)) return true;
  if (got >= 0) why = "the file ended before its BIN chunk";
  return false;
}

bool ReadWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                   void* user) {
  auto* access = static_cast<FileAccess*>(user);
  std::string why = "external files are not read: " + path;
  if (IsBinUri(path) && access->bin != nullptr) {
    // Part of the model file, counted with it. The length is checked again: a file may give a
    // buffer such a uri itself.
    const std::uint64_t count = std::strtoull(path.c_str() + sizeof kBinUri - 1, nullptr, 10);
    why = "buffer of " + std::to_string(count) + " bytes in a BIN chunk of " +
          std::to_string(access->bin->size);
    if (count > 0 && count <= access->bin->size &&
        ReadBin(*access->bin, static_cast<std::size_t>(count), *out, why)) {
      return true;
    }
    if (err) *err += "cannot read " + why + "\n";
    return false;
  }
  std::optional<std::vector<std::uint8_t>> bytes;
  // The model and the files it names share the model file's limit.
  if (access->allowed) {
    bytes = platform::ReadFileBytes(path, platform::kMaxModelFileBytes - access->bytes_read, &why);
  }
  if (!bytes) {
    if (err) *err += "cannot read " + why + "\n";
    return false;
  }
  *out = std::move(*bytes);
  access->bytes_read += static_cast<std::int64_t>(out->size());
  return true;
}

bool WriteWholeFile(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
  return false;
}

// tinygltf's messages, one per line, as one line.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() != ' ') line += "; ";
    } else {
      line += c;
    }
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == ';')) line.pop_back();
  return line;
}

// Whether the BIN chunk can be read straight into the buffers that lie in it, and if so the JSON
// that makes tinygltf do that: the same with one more "buffers" member at its end (the last
// of a name is the one read), whose buffers without a uri have kBinUri. Only where tinygltf's
// own reading of the container would have given these buffers their bytes; anything else it
// reads as it always has, faults and messages included.
bool ServeBin(const Source& src, std::uint32_t glb_length, const char* json, std::size_t json_size,
              const std::vector<JsonCheck::Buffer>& buffers, BinChunk& bin, std::string& served) {
  const std::uint64_t json_end = kGlbHeader + json_size;
  if (json_end % 4 != 0 || json_end + 12 > glb_length) return false;
  const std::uint32_t bin_length = Le32(src.bytes + json_end);
  if (bin_length < 4 || bin_length % 4 != 0 || Le32(src.bytes + json_end + 4) != 0x004E4942) {
    return false;
  }
  bool any = false;
  for (const JsonCheck::Buffer& b : buffers) {
    if (!b.has_length) return false;
    if (!b.uri.empty()) continue;
    if (b.length < 1 || b.length > bin_length) return false;
    any = true;
  }
  if (!any) return false;
  const std::string_view text(json, json_size);
  const std::size_t close = text.find_last_of('}');
  if (close == std::string_view::npos) return false;
  served.assign(text.substr(0, close));
  served += ",\"buffers\":[";
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    const JsonCheck::Buffer& b = buffers[i];
    const std::string uri = b.uri.empty() ? kBinUri + std::to_string(b.length) : b.uri;
    served += std::string(i == 0 ? "" : ",") + "{\"byteLength\":" + std::to_string(b.length) +
              ",\"uri\":" + nlohmann::json(uri).dump();
    if (b.has_name) served += ",\"name\":" + nlohmann::json(b.name).dump();
    served += "}";
  }
  served += "]}";
  bin = {src.file == nullptr ? src.bytes : nullptr, src.file, json_end + 8, bin_length};
  return true;
}

}  // namespace

std::uint64_t HeadSize(const std::uint8_t* first, std::size_t size, std::uint64_t total) {
  if (size < kGlbHeader || std::memcmp(first, "glTF", 4) != 0) return total;
  return std::min<std::uint64_t>(total, std::uint64_t{kGlbHeader} + Le32(first + 12) + 8);
}

Document ReadDocument(const Source& src, const std::string& file, const std::string& folder,
                      bool external_files) {
  const bool binary = src.size >= 4 && std::memcmp(src.bytes, "glTF", 4) == 0;
  const char* json = reinterpret_cast<const char*>(src.bytes);
  std::size_t json_size = src.size;
  std::uint32_t glb_length = 0;
  if (binary) glb_length = CheckContainer(src.bytes, src.size, src.total, json, json_size);
  if (json_size > std::numeric_limits<unsigned>::max()) Fail("JSON text over 4 GiB");
  const std::vector<JsonCheck::Buffer> buffers = CheckJson(json, json_size);

  BinChunk bin;
  std::string served;
  const bool serve = binary && ServeBin(src, glb_length, json, json_size, buffers, bin, served);
  // Otherwise a binary document is parsed from memory whole.
  platform::FileBuffer whole;
  const std::uint8_t* glb = src.bytes;
  if (binary && !serve && src.size < glb_length) {
    std::string why;
    whole.resize(glb_length);
    if (src.file->ReadAt(0, whole.data(), whole.size(), &why) !=
        static_cast<std::int64_t>(whole.size())) {
      Fail(why.empty() ? "the file changed while it was read" : why);
    }
    glb = whole.data();
  }

  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(KeepImageBytes, nullptr);
  FileAccess access{external_files, static_cast<std::int64_t>(src.total), file, folder,
                    serve ? &bin : nullptr};
  loader.SetFsCallbacks({FileExists, ExpandFilePath, ReadWholeFile, WriteWholeFile, &access});
  Document doc;
  std::string err, warn;
  bool ok = false;
  try {
    if (serve) {
      ok = loader.LoadASCIIFromString(&doc.model, &err, &warn, served.data(),
                                      static_cast<unsigned>(served.size()), kUriBase);
    } else if (binary) {
      ok = loader.LoadBinaryFromMemory(&doc.model, &err, &warn, glb, glb_length, kUriBase);
    } else {
      ok = loader.LoadASCIIFromString(&doc.model, &err, &warn, json,
                                      static_cast<unsigned>(json_size), kUriBase);
    }
  } catch (const std::exception& e) {
    Fail(std::string("glTF parse: ") + e.what());
  }
  if (!ok || !err.empty()) Fail(OneLine(err.empty() ? "not a glTF document" : err));
  doc.input_bytes = access.bytes_read;
  for (tinygltf::Image& image : doc.model.images) {
    if (image.bufferView < 0 && image.image.empty()) {
      image.uri = tinygltf::dlib::urldecode(image.uri);
    }
  }
  return doc;
}

}  // namespace gltf
