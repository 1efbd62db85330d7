// Binary glTF: a 12-byte header, the JSON chunk (padded with spaces) and the BIN chunk (padded
// with zeros), each chunk a multiple of 4 bytes. Every accessor's data starts on a 4-byte
// boundary of the BIN chunk, in a buffer view of its own.
#include "tools/chargen/glb.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace chargen {
namespace {

using nlohmann::json;

constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedByte = 5121;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

class Builder {
 public:
  // Appends the bytes as a buffer view (with a target when given) and an accessor over them;
  // returns the accessor's index.
  int Add(const void* bytes, std::size_t size, int component, int count, const char* type,
          int target, const json& min = nullptr, const json& max = nullptr) {
    while (bin_.size() % 4) bin_.push_back(0);
    json view = {{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", size}};
    if (target) view["target"] = target;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    bin_.insert(bin_.end(), p, p + size);
    views_.push_back(view);
    json accessor = {{"bufferView", views_.size() - 1}, {"componentType", component},
                     {"count", count}, {"type", type}};
    if (!min.is_null()) accessor["min"] = min;
    if (!max.is_null()) accessor["max"] = max;
    accessors_.push_back(accessor);
    return static_cast<int>(accessors_.size() - 1);
  }
  template <class T>
  int AddVector(const std::vector<T>& v, int component, int components_each, const char* type,
                int target) {
    return Add(v.data(), v.size() * sizeof(T), component,
               static_cast<int>(v.size()) / components_each, type, target);
  }

  json views_ = json::array(), accessors_ = json::array();
  std::vector<std::uint8_t> bin_;
};

// One colour's boxes: 24 vertices a box (4 per face, so each face has its own normal), every
// vertex on its box's bone with weight 1.
struct Primitive {
  std::vector<float> positions, normals, weights;
  std::vector<std::uint8_t> joints;
  std::vector<std::uint16_t> indices;
  float min[3] = {1e9f, 1e9f, 1e9f}, max[3] = {-1e9f, -1e9f, -1e9f};

  void AddBox(const Part& part) {
    static const int kFaces[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},        // +x
        {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},    // -x
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},        // +y
        {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},    // -y
        {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}},        // +z
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},    // -z
    };
    static const float kNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                         {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
      const auto base = static_cast<std::uint16_t>(positions.size() / 3);
      for (const auto& corner : kFaces[f]) {
        const float p[3] = {part.centre.x + corner[0] * part.size.x / 2,
                            part.centre.y + corner[1] * part.size.y / 2,
                            part.centre.z + corner[2] * part.size.z / 2};
        for (int k = 0; k < 3; ++k) {
          positions.push_back(p[k]);
          normals.push_back(kNormals[f][k]);
          min[k] = std::min(min[k], p[k]);
          max[k] = std::max(max[k], p[k]);
        }
        joints.insert(joints.end(), {static_cast<std::uint8_t>(part.joint), 0, 0, 0});
        weights.insert(weights.end(), {1, 0, 0, 0});
      }
      // Each face's corners run counter-clockwise seen from outside, as glTF wants its fronts.
      const auto at = [base](int k) { return static_cast<std::uint16_t>(base + k); };
      indices.insert(indices.end(), {at(0), at(1), at(2), at(0), at(2), at(3)});
    }
  }
};

void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

}  // namespace

std::vector<std::uint8_t> WriteGlb(const Character& c) {
  Builder b;
  json doc;
  doc["asset"] = {{"version", "2.0"}, {"generator", "Stay Aboard! chargen"}};

  // Nodes: 0 the root, 1 the mesh, then the bones in order.
  constexpr int kFirstJoint = 2;
  json nodes = json::array();
  json root = {{"name", "character"}, {"children", json::array({1})}};
  nodes.push_back(root);
  nodes.push_back({{"name", "body"}, {"mesh", 0}, {"skin", 0}});
  for (std::size_t j = 0; j < c.joints.size(); ++j) {
    const Joint& joint = c.joints[j];
    json node = {{"name", joint.name},
                 {"translation", {joint.offset.x, joint.offset.y, joint.offset.z}}};
    json children = json::array();
    for (std::size_t k = 0; k < c.joints.size(); ++k) {
      if (c.joints[k].parent == static_cast<int>(j)) children.push_back(kFirstJoint + k);
    }
    if (!children.empty()) node["children"] = children;
    if (joint.parent < 0) nodes[0]["children"].push_back(kFirstJoint + j);
    nodes.push_back(node);
  }
  doc["nodes"] = nodes;
  doc["scenes"] = {{{"name", "character"}, {"nodes", {0}}}};
  doc["scene"] = 0;

  // The skin: the bones, and the inverse of each one's rest pose (a translation only).
  std::vector<float> inverse_binds;
  json joints = json::array();
  for (std::size_t j = 0; j < c.joints.size(); ++j) {
    const Vec3 at = RestPosition(c, static_cast<int>(j));
    inverse_binds.insert(inverse_binds.end(),
                         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -at.x, -at.y, -at.z, 1});
    joints.push_back(kFirstJoint + j);
  }
  doc["skins"] = {{{"name", "skeleton"},
                   {"joints", joints},
                   {"skeleton", kFirstJoint},
                   {"inverseBindMatrices", b.AddVector(inverse_binds, kFloat, 16, "MAT4", 0)}}};

  // The mesh: one primitive per colour that some box wears.
  json primitives = json::array();
  json materials = json::array();
  for (std::size_t m = 0; m < c.materials.size(); ++m) {
    const Material& mat = c.materials[m];
    materials.push_back({{"name", mat.name},
                         {"pbrMetallicRoughness",
                          {{"baseColorFactor", {mat.rgb[0], mat.rgb[1], mat.rgb[2], 1.0}},
                           {"metallicFactor", 0.0},
                           {"roughnessFactor", 0.8}}}});
    Primitive p;
    for (const Part& part : c.parts) {
      if (part.material == static_cast<int>(m)) p.AddBox(part);
    }
    if (p.indices.empty()) continue;
    const int count = static_cast<int>(p.positions.size() / 3);
    json attributes = {
        {"POSITION", b.Add(p.positions.data(), p.positions.size() * 4, kFloat, count, "VEC3",
                           kArrayBuffer, {p.min[0], p.min[1], p.min[2]},
                           {p.max[0], p.max[1], p.max[2]})},
        {"NORMAL", b.AddVector(p.normals, kFloat, 3, "VEC3", kArrayBuffer)},
        {"JOINTS_0", b.AddVector(p.joints, kUnsignedByte, 4, "VEC4", kArrayBuffer)},
        {"WEIGHTS_0", b.AddVector(p.weights, kFloat, 4, "VEC4", kArrayBuffer)}};
    primitives.push_back(
        {{"attributes", attributes},
         {"indices", b.AddVector(p.indices, kUnsignedShort, 1, "SCALAR", kElementArrayBuffer)},
         {"material", m}});
  }
  doc["materials"] = materials;
  doc["meshes"] = {{{"name", "body"}, {"primitives", primitives}}};

  // The animations: one time accessor per clip, shared by its samplers.
  json animations = json::array();
  for (const Clip& clip : c.clips) {
    const int times = b.Add(clip.times.data(), clip.times.size() * 4, kFloat,
                            static_cast<int>(clip.times.size()), "SCALAR", 0,
                            {clip.times.front()}, {clip.times.back()});
    json samplers = json::array(), channels = json::array();
    for (const Channel& ch : clip.channels) {
      auto add = [&](const char* path, int output) {
        samplers.push_back({{"input", times}, {"output", output}, {"interpolation", "LINEAR"}});
        channels.push_back({{"sampler", samplers.size() - 1},
                            {"target", {{"node", kFirstJoint + ch.joint}, {"path", path}}}});
      };
      std::vector<float> values;
      for (const Quat& q : ch.rotations) values.insert(values.end(), {q.x, q.y, q.z, q.w});
      add("rotation", b.AddVector(values, kFloat, 4, "VEC4", 0));
      if (!ch.translations.empty()) {
        values.clear();
        for (const Vec3& v : ch.translations) values.insert(values.end(), {v.x, v.y, v.z});
        add("translation", b.AddVector(values, kFloat, 3, "VEC3", 0));
      }
    }
    animations.push_back({{"name", clip.name}, {"samplers", samplers}, {"channels", channels}});
  }
  doc["animations"] = animations;

  while (b.bin_.size() % 4) b.bin_.push_back(0);
  doc["buffers"] = {{{"byteLength", b.bin_.size()}}};
  doc["bufferViews"] = b.views_;
  doc["accessors"] = b.accessors_;

  std::string text = doc.dump();
  while (text.size() % 4) text.push_back(' ');
  std::vector<std::uint8_t> out;
  Append32(out, 0x46546C67);  // "glTF"
  Append32(out, 2);
  Append32(out, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + b.bin_.size()));
  Append32(out, static_cast<std::uint32_t>(text.size()));
  Append32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), text.begin(), text.end());
  Append32(out, static_cast<std::uint32_t>(b.bin_.size()));
  Append32(out, 0x004E4942);  // "BIN"
  out.insert(out.end(), b.bin_.begin(), b.bin_.end());
  return out;
}

}  // namespace chargen
