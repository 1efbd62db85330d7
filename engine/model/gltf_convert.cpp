// glTF to B3D. The B3D file has a root node, named after the scene, holding the scene's root
// nodes; each glTF node becomes a B3D node with its name, translation, rotation and scale (a
// matrix is decomposed into them).
//
// Everything is mirrored into the engine's space (gltf_space.h), every triangle written with its
// corners reversed so that its front stays outside; a node whose rest transform mirrors
// (negative determinant) has its triangles reversed once more, as glTF asks.
//
// Models without skins or node animation: every node is a mesh entity (empty when it has no
// glTF mesh) and its primitives are its surfaces, in the node's own space.
//
// Animated models (a skinned mesh, or a translation or rotation channel): the engine animates a
// mesh through its bones, which must be nodes under it, so every node becomes a bone of the
// root, and all geometry goes into the root mesh in the scene's rest pose: a skinned primitive
// weighted to its joints' bones, any other primitive weighted fully to its own node's bone.
// B3D bones compose translation and rotation only, so a node's rest scale is baked into the
// geometry and, where uniform, into the translations below it (a non-uniform one is taken as
// its mean). When a skin's inverse bind matrices disagree with its joints' rest pose, glTF
// draws the mesh where the joints put it, so its vertices are skinned into that place here
// (exact when all joints of a vertex disagree alike, as in a moved skeleton).
//
// Animations: each is sampled at kFramesPerSecond, one after another on one timeline (each
// starting on the frame after the previous one's last); the caller makes one sequence per
// animation. Scale and morph-weight channels are not played by the engine and are left out.
#include "engine/model/gltf_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "engine/model/gltf_space.h"

namespace gltf {

namespace {

// Keys are taken at 60 frames a second, the rate of the frame timer UpdateWorld usually runs
// at, so that Animate(mesh, mode, 1, seq) plays an animation at the speed it was made for.
constexpr double kFramesPerSecond = 60;
constexpr std::int64_t kMaxFrames = std::int64_t{1} << 24;  // 77 hours of animation
// The B3D reader takes nodes 100 levels deep; its root is one of them.
constexpr int kMaxNodeDepth = 98;
constexpr std::size_t kMaxSurfaceVertices = 65536;
// Bytes of the B3D file per vertex (position, normal, colour, two coordinate pairs), per
// triangle, per bone weight and per key (frame and quaternion), charged to the budget.
constexpr std::int64_t kVertexBytes = 14 * 4, kTriangleBytes = 12, kWeightBytes = 8, kKeyBytes = 20;

// ---- the node graph ----

struct SceneGraph {
  std::vector<int> parent;       // by node; -1 for none
  std::vector<int> roots;        // the scene's root nodes
  std::vector<int> order;        // the scene's nodes, depth first, parents before children
  std::vector<Transform> local;  // by node
  std::vector<Mat4> world;       // rest pose in the scene, by node of the scene
};

bool Finite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

Transform NodeTransform(const tinygltf::Node& node, int index) {
  const std::string what = "node " + std::to_string(index);
  if (!Finite(node.matrix) || !Finite(node.translation) || !Finite(node.rotation) ||
      !Finite(node.scale)) {
    Fail(what + " holds a number that is not finite");
  }
  if (!(node.matrix.empty() || node.matrix.size() == 16) ||
      !(node.translation.empty() || node.translation.size() == 3) ||
      !(node.rotation.empty() || node.rotation.size() == 4) ||
      !(node.scale.empty() || node.scale.size() == 3)) {
    Fail(what + ": a transform with the wrong number of values");
  }
  if (node.matrix.size() == 16) {
    Mat4 m;
    std::copy(node.matrix.begin(), node.matrix.end(), m.m.begin());
    return Decompose(m);
  }
  Transform tr;
  if (!node.translation.empty()) {
    tr.t = {node.translation[0], node.translation[1], node.translation[2]};
  }
  if (!node.rotation.empty()) {
    tr.r = Normalized({node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]});
  }
  if (!node.scale.empty()) tr.s = {node.scale[0], node.scale[1], node.scale[2]};
  return tr;
}

// Checks the node graph (children that exist, one parent each, no node its own ancestor,
// roots without parents, at most kMaxNodeDepth levels) and orders the scene's nodes.
SceneGraph BuildGraph(const tinygltf::Model& model) {
  const std::size_t n = model.nodes.size();
  SceneGraph g;
  g.parent.assign(n, -1);
  g.local.resize(n);
  g.world.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    g.local[i] = NodeTransform(model.nodes[i], static_cast<int>(i));
    for (int child : model.nodes[i].children) {
      if (child < 0 || static_cast<std::size_t>(child) >= n) {
        Fail("node " + std::to_string(i) + ": child node " + std::to_string(child) +
             " does not exist");
      }
      if (g.parent[static_cast<std::size_t>(child)] != -1) {
        Fail("node " + std::to_string(child) + " has more than one parent");
      }
      g.parent[static_cast<std::size_t>(child)] = static_cast<int>(i);
    }
  }
  // Each node has one parent at most, so walking up from every node finds any cycle.
  std::vector<char> state(n, 0);  // 0 unseen, 1 on the current walk, 2 done
  for (std::size_t start = 0; start < n; ++start) {
    std::vector<int> walk;
    int at = static_cast<int>(start);
    while (at >= 0 && state[static_cast<std::size_t>(at)] == 0) {
      state[static_cast<std::size_t>(at)] = 1;
      walk.push_back(at);
      at = g.parent[static_cast<std::size_t>(at)];
    }
    if (at >= 0 && state[static_cast<std::size_t>(at)] == 1) {
      Fail("node " + std::to_string(at) + " is its own ancestor");
    }
    for (int w : walk) state[static_cast<std::size_t>(w)] = 2;
  }

  if (model.scenes.empty()) {
    for (std::size_t i = 0; i < n; ++i) {
      if (g.parent[i] == -1) g.roots.push_back(static_cast<int>(i));
    }
  } else {
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (static_cast<std::size_t>(scene) >= model.scenes.size()) {
      Fail("scene " + std::to_string(scene) + " does not exist");
    }
    std::vector<char> listed(n, 0);
    for (int root : model.scenes[static_cast<std::size_t>(scene)].nodes) {
      if (root < 0 || static_cast<std::size_t>(root) >= n) {
        Fail("scene node " + std::to_string(root) + " does not exist");
      }
      if (g.parent[static_cast<std::size_t>(root)] != -1 ||
          listed[static_cast<std::size_t>(root)]) {
        Fail("scene node " + std::to_string(root) + " is not a root of its own");
      }
      listed[static_cast<std::size_t>(root)] = 1;
      g.roots.push_back(root);
    }
  }

  // Depth first, children in file order (the B3D file lists them so).
  std::vector<std::pair<int, int>> stack;  // node, depth
  for (auto it = g.roots.rbegin(); it != g.roots.rend(); ++it) stack.emplace_back(*it, 1);
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxNodeDepth) {
      Fail("nodes nested more than " + std::to_string(kMaxNodeDepth) + " levels deep");
    }
    const auto i = static_cast<std::size_t>(node);
    const int up = g.parent[i];
    g.world[i] =
        up >= 0 ? g.world[static_cast<std::size_t>(up)] * g.local[i].Matrix() : g.local[i].Matrix();
    g.order.push_back(node);
    const std::vector<int>& children = model.nodes[i].children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      stack.emplace_back(*it, depth + 1);
    }
  }
  return g;
}

// ---- primitives ----

// A primitive's vertex attributes (glTF space) and triangles (fronts counter-clockwise).
struct Primitive {
  std::size_t count = 0;
  std::vector<float> pos, nrm, col, uv0, uv1;  // 3, 3, 4, 2, 2 per vertex
  std::vector<std::uint32_t> joints;           // 4 per vertex, skinned primitives only
  std::vector<float> weights;                  // 4 per vertex
  std::vector<std::uint32_t> tris;
  int material = -1;
};

int Attribute(const tinygltf::Primitive& p, const char* name) {
  const auto it = p.attributes.find(name);
  return it == p.attributes.end() ? -1 : it->second;
}

int Mode(const tinygltf::Primitive& p, const std::string& what) {
  const int mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
  if (mode > TINYGLTF_MODE_TRIANGLE_FAN) Fail(what + ": unknown mode " + std::to_string(mode));
  return mode;
}

bool DrawsTriangles(const tinygltf::Primitive& p, const std::string& what) {
  return Mode(p, what) >= TINYGLTF_MODE_TRIANGLES;
}

// What one B3D vertex block holds: normals when every primitive has them (else the engine
// builds them all), colours and coordinate sets when any primitive has them.
struct Layout {
  bool normals = true;
  bool some_normals = false;
  bool colors = false;
  int uv_sets = 0;

  void Add(const tinygltf::Primitive& p, const std::string& what) {
    if (!DrawsTriangles(p, what)) return;
    normals = normals && Attribute(p, "NORMAL") >= 0;
    some_normals = some_normals || Attribute(p, "NORMAL") >= 0;
    colors = colors || Attribute(p, "COLOR_0") >= 0;
    if (Attribute(p, "TEXCOORD_1") >= 0) {
      uv_sets = 2;
    } else if (Attribute(p, "TEXCOORD_0") >= 0) {
      uv_sets = std::max(uv_sets, 1);
    }
  }
};

// Triangles from the index list of a triangle list, strip or fan.
std::vector<std::uint32_t> Triangulate(int mode, const std::vector<std::uint32_t>& v) {
  const std::size_t n = v.size();
  std::vector<std::uint32_t> t;
  if (mode == TINYGLTF_MODE_TRIANGLES) {
    t.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n / 3 * 3));
  } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
    for (std::size_t i = 0; i + 2 < n; ++i) {
      t.insert(t.end(), {v[i], v[i + 1 + i % 2], v[i + 2 - i % 2]});
    }
  } else {
    for (std::size_t i = 1; i + 1 < n; ++i) t.insert(t.end(), {v[i], v[i + 1], v[0]});
  }
  return t;
}

void Normalize3(float* v) {
  const double len = std::sqrt(double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
  if (!(len > 0)) return;
  for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(v[k] / len);
}

// Moves a primitive by a matrix (an animated model's rigid geometry into the scene).
void Place(Primitive& p, const Mat4& m) {
  const Mat4 nm = NormalMatrix(m);
  for (std::size_t v = 0; v < p.count; ++v) {
    const Vec3 q = TransformPoint(m, &p.pos[3 * v]);
    p.pos[3 * v] = static_cast<float>(q.x);
    p.pos[3 * v + 1] = static_cast<float>(q.y);
    p.pos[3 * v + 2] = static_cast<float>(q.z);
    if (p.nrm.empty()) continue;
    const Vec3 n = TransformDirection(nm, &p.nrm[3 * v]);
    p.nrm[3 * v] = static_cast<float>(n.x);
    p.nrm[3 * v + 1] = static_cast<float>(n.y);
    p.nrm[3 * v + 2] = static_cast<float>(n.z);
    Normalize3(&p.nrm[3 * v]);
  }
}

// A skin: the bone (by number from 0) of each joint, and each joint's rest pose times its
// inverse bind matrix, which is the identity unless the two disagree.
struct Skin {
  std::vector<int> bones;
  std::vector<Mat4> to_rest, normal_to_rest;
  bool moves = false;
};

// ---- animation ----

struct Track {
  enum Interpolation { kStep, kLinear, kCubic };
  std::vector<float> times, values;  // values: 1 or, for cubic splines, 3 (in-tangent, value,
                                     // out-tangent) elements per key
  int components = 3;
  Interpolation interpolation = kLinear;

  const float* Value(std::size_t key, int part = 1) const {
    const std::size_t element =
        interpolation == kCubic ? 3 * key + static_cast<std::size_t>(part) : key;
    return &values[element * static_cast<std::size_t>(components)];
  }

  // The value at time t into out; key is where the last search ended (times only grow).
  void Sample(double t, std::size_t& key, double* out) const {
    const std::size_t n = times.size();
    while (key + 1 < n && times[key + 1] <= t) ++key;
    const float* a = Value(key);
    if (key + 1 >= n || t <= times[key] || interpolation == kStep) {
      std::copy(a, a + components, out);
      return;
    }
    const double dt = static_cast<double>(times[key + 1]) - times[key];
    const double s = (t - times[key]) / dt;
    const float* b = Value(key + 1);
    if (interpolation == kCubic) {
      const float* a_out = Value(key, 2);
      const float* b_in = Value(key + 1, 0);
      const double s2 = s * s, s3 = s2 * s;
      for (int c = 0; c < components; ++c) {
        out[c] = (2 * s3 - 3 * s2 + 1) * a[c] + (s3 - 2 * s2 + s) * dt * a_out[c] +
                 (-2 * s3 + 3 * s2) * b[c] + (s3 - s2) * dt * b_in[c];
      }
    } else if (components == 4) {
      const Quat q = Slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, s);
      out[0] = q.x;
      out[1] = q.y;
      out[2] = q.z;
      out[3] = q.w;
    } else {
      for (int c = 0; c < components; ++c) out[c] = a[c] + s * (b[c] - a[c]);
    }
  }
};

struct Channel {
  int node = -1;
  bool rotation = false;
  Track track;
};

struct Clip {
  std::vector<Channel> channels;
  int first = 0, frames = 0;
};

// ---- B3D geometry ----

// The vertices and triangles (by brush) of one MESH chunk.
struct Geometry {
  b3d::VertexBlock vertices;
  std::vector<std::pair<int, std::vector<std::int32_t>>> triangles;
};

void WriteGeometry(b3d::ChunkWriter& out, const Geometry& g) {
  b3d::BeginMesh(out, -1);
  if (g.vertices.Count() > 0) b3d::WriteVrts(out, g.vertices);
  for (const auto& [brush, tris] : g.triangles) b3d::WriteTris(out, brush, tris);
  out.End();
}

// Room for `more` elements, growing at least twofold so that many calls stay linear.
template <typename T>
void ReserveMore(std::vector<T>& v, std::size_t more) {
  if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
}

// The vertices and triangles of one B3D MESH chunk. Each primitive becomes surfaces of at most
// 65536 vertices; surfaces that follow each other with the same material get twin brushes so
// the reader keeps them apart.
class MeshChunk {
 public:
  MeshChunk(const Layout& layout, const LoadContext& context, Materials& materials, Budget& budget,
            std::size_t bones)
      : layout_(layout), materials_(materials), budget_(budget), bone_weights_(bones) {
    if (layout.some_normals && !layout.normals) {
      context.warn_once("normals",
                        "primitives without normals share a mesh with others: the "
                        "engine builds the normals of that mesh");
    }
    block_.flags =
        (layout.normals ? b3d::kVertexNormals : 0) | (layout.colors ? b3d::kVertexColors : 0);
    block_.tc_sets = layout.uv_sets;
    block_.tc_size = 2;
  }

  // Adds a primitive. Its vertices are weighted to rigid_bone, or (rigid_bone -1) to the bones
  // of joint_bones through their joints and weights, or to no bone.
  void Add(const Primitive& p, bool mirrored, int rigid_bone, const std::vector<int>* joint_bones) {
    const auto triangles = static_cast<std::int64_t>(p.tris.size() / 3);
    const std::int64_t vertex_bytes = kVertexBytes + (rigid_bone >= 0 ? 1 : 4) * kWeightBytes;
    budget_.Charge(triangles, kTriangleBytes, "triangles");
    budget_.Charge(static_cast<std::int64_t>(p.count), vertex_bytes, "vertices");
    charged_triangles_ += triangles;
    charged_vertex_bytes_ += static_cast<std::int64_t>(p.count) * vertex_bytes;
    const bool colors = layout_.colors && !p.col.empty();
    const std::array<float, 4> base = materials_.BaseColor(p.material);
    std::vector<int> slot(p.count, -1);  // store index of a primitive vertex in this group
    std::vector<std::uint32_t> used;
    std::vector<std::int32_t> tris;
    tris.reserve(p.tris.size());
    ReserveMore(block_.positions, 3 * p.count);
    if (layout_.normals) ReserveMore(block_.normals, 3 * p.count);
    if (layout_.colors) ReserveMore(block_.colors, 4 * p.count);
    ReserveMore(block_.tex_coords, 2 * static_cast<std::size_t>(layout_.uv_sets) * p.count);
    for (std::size_t t = 0; t + 2 < p.tris.size(); t += 3) {
      const std::uint32_t a = p.tris[t], b = p.tris[t + 1], c = p.tris[t + 2];
      const std::size_t fresh =
          (slot[a] < 0) + (slot[b] < 0 && b != a) + (slot[c] < 0 && c != a && c != b);
      if (used.size() + fresh > kMaxSurfaceVertices) {
        Close(p.material, colors, tris);
        for (std::uint32_t v : used) slot[v] = -1;
        used.clear();
      }
      for (std::uint32_t v : {a, b, c}) {
        if (slot[v] >= 0) continue;
        slot[v] = Append(p, v, base, rigid_bone, joint_bones);
        used.push_back(v);
      }
      // Reversed corners keep the front outside in the mirrored space.
      tris.push_back(slot[a]);
      tris.push_back(slot[mirrored ? b : c]);
      tris.push_back(slot[mirrored ? c : b]);
    }
    Close(p.material, colors, tris);
  }

  // Writes the MESH chunk with its vertices and triangles and returns them (a mesh that
  // further nodes use is written again from them). Done once.
  Geometry Write(b3d::ChunkWriter& out) {
    Geometry g;
    g.vertices = std::move(block_);
    for (Group& group : groups_) g.triangles.emplace_back(group.brush, std::move(group.tris));
    WriteGeometry(out, g);
    return g;
  }

  std::int64_t ChargedTriangles() const { return charged_triangles_; }
  std::int64_t ChargedVertexBytes() const { return charged_vertex_bytes_; }

  const std::vector<b3d::BoneWeight>& Weights(int bone) const {
    return bone_weights_[static_cast<std::size_t>(bone)];
  }

 private:
  struct Group {
    int brush;
    std::vector<std::int32_t> tris;
  };

  int Append(const Primitive& p, std::size_t v, const std::array<float, 4>& base, int rigid_bone,
             const std::vector<int>* joint_bones) {
    const int index = block_.Count();
    for (float f : Engine(Vec3{p.pos[3 * v], p.pos[3 * v + 1], p.pos[3 * v + 2]})) {
      block_.positions.push_back(f);
    }
    if (layout_.normals) {
      for (float f : Engine(Vec3{p.nrm[3 * v], p.nrm[3 * v + 1], p.nrm[3 * v + 2]})) {
        block_.normals.push_back(f);
      }
    }
    if (layout_.colors) {
      for (int c = 0; c < 4; ++c) {
        block_.colors.push_back(p.col.empty() ? 1.0f : p.col[4 * v + c] * base[c]);
      }
    }
    for (int set = 0; set < layout_.uv_sets; ++set) {
      const std::vector<float>& uv = set == 0 ? p.uv0 : p.uv1;
      block_.tex_coords.push_back(uv.empty() ? 0.0f : uv[2 * v]);
      block_.tex_coords.push_back(uv.empty() ? 0.0f : uv[2 * v + 1]);
    }
    if (rigid_bone >= 0) {
      AddWeight(rigid_bone, index, 1);
    } else if (joint_bones != nullptr && !p.joints.empty()) {
      for (int k = 0; k < 4; ++k) {
        const float w = p.weights[4 * v + k];
        if (w > 0) AddWeight((*joint_bones)[p.joints[4 * v + k]], index, w);
      }
    }
    return index;
  }

  void AddWeight(int bone, int vertex, float weight) {
    bone_weights_[static_cast<std::size_t>(bone)].push_back({vertex, weight});
  }

  void Close(int material, bool colors, std::vector<std::int32_t>& tris) {
    if (tris.empty()) return;
    const std::pair<int, bool> key{material, colors};
    twin_ = key == last_key_ ? !twin_ : false;
    last_key_ = key;
    groups_.push_back({materials_.Brush(material, colors, twin_), std::move(tris)});
    tris.clear();
  }

  Layout layout_;
  Materials& materials_;
  Budget& budget_;
  b3d::VertexBlock block_;
  std::vector<Group> groups_;
  std::vector<std::vector<b3d::BoneWeight>> bone_weights_;
  std::pair<int, bool> last_key_{-2, false};
  bool twin_ = false;
  std::int64_t charged_triangles_ = 0, charged_vertex_bytes_ = 0;
};

// ---- the conversion ----

class Converter {
 public:
  Converter(const Document& doc, const LoadContext& context)
      : model_(doc.model),
        context_(context),
        budget_(doc.input_bytes),
        accessors_(model_, budget_),
        materials_(model_, accessors_, context_),
        graph_(BuildGraph(model_)) {}

  Conversion Run(const std::string& root_name);

 private:
  std::string MeshName(int mesh) const { return "mesh " + std::to_string(mesh); }
  const tinygltf::Mesh& MeshOf(int node) const;
  bool ReadPrimitive(int mesh, int index, bool skinned, Primitive& p);
  const Skin& SkinOf(int skin);
  void SkinPrimitive(Primitive& p, const Skin& skin, const std::string& what) const;
  bool Animated() const;
  void ReadClips();
  Track ReadTrack(const tinygltf::Animation& a, int sampler, int components,
                  const std::string& what) const;

  void WriteStaticNode(int node);
  void WriteAnimatedScene();
  void WriteBone(int node, const MeshChunk& geometry);
  void WriteKeys(int node);

  const tinygltf::Model& model_;
  const LoadContext& context_;
  Budget budget_;
  Accessors accessors_;
  Materials materials_;
  const SceneGraph graph_;
  b3d::ChunkWriter body_;
  std::vector<int> bone_;      // bone number (from 0) by node, animated models
  std::vector<double> scale_;  // rest scale above each node, baked into translations
  std::map<int, Skin> skins_;
  // Decoded primitives of static nodes by mesh and primitive; none for those not drawn.
  std::map<std::pair<int, int>, std::optional<Primitive>> static_primitives_;
  // Converted meshes of static nodes by mesh and whether the node mirrors it, with what their
  // conversion charged to the budget.
  struct StaticMesh {
    Geometry geometry;
    std::int64_t triangles = 0, vertex_bytes = 0;
  };
  std::map<std::pair<int, bool>, StaticMesh> static_meshes_;
  std::vector<Clip> clips_;
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> channels_of_;  // by node
};

const tinygltf::Mesh& Converter::MeshOf(int node) const {
  const int mesh = model_.nodes[static_cast<std::size_t>(node)].mesh;
  if (static_cast<std::size_t>(mesh) >= model_.meshes.size()) {
    Fail("node " + std::to_string(node) + ": " + MeshName(mesh) + " does not exist");
  }
  return model_.meshes[static_cast<std::size_t>(mesh)];
}

bool Converter::ReadPrimitive(int mesh, int index, bool skinned, Primitive& p) {
  const tinygltf::Primitive& src =
      model_.meshes[static_cast<std::size_t>(mesh)].primitives[static_cast<std::size_t>(index)];
  const std::string what = MeshName(mesh) + " primitive " + std::to_string(index);
  const int mode = Mode(src, what);
  if (mode < TINYGLTF_MODE_TRIANGLES) {
    context_.warn_once("points",
                       "points and lines are not drawn (" + what + " and any others left out)");
    return false;
  }
  if (!src.targets.empty()) {
    context_.warn_once(
        "morph", "morph targets are not read (" + what + " and any others keep their base shape)");
  }
  const int position = Attribute(src, "POSITION");
  if (position < 0) Fail(what + " has no POSITION");
  p.pos = accessors_.Floats(position, 3, what + " POSITION");
  p.count = p.pos.size() / 3;
  if (p.count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    Fail(what + ": too many vertices");
  }
  auto read = [&](const char* name, int components, std::vector<float>& out) {
    const int a = Attribute(src, name);
    if (a < 0) return false;
    out = accessors_.Floats(a, components, what + " " + name);
    if (out.size() != p.count * static_cast<std::size_t>(components)) {
      Fail(what + " " + name + " has " +
           std::to_string(out.size() / static_cast<std::size_t>(components)) + " elements for " +
           std::to_string(p.count) + " positions");
    }
    return true;
  };
  read("NORMAL", 3, p.nrm);
  read("TEXCOORD_0", 2, p.uv0);
  read("TEXCOORD_1", 2, p.uv1);
  const int color = Attribute(src, "COLOR_0");
  if (color >= 0 && static_cast<std::size_t>(color) < model_.accessors.size() &&
      model_.accessors[static_cast<std::size_t>(color)].type == TINYGLTF_TYPE_VEC3) {
    std::vector<float> rgb;
    read("COLOR_0", 3, rgb);
    p.col.reserve(p.count * 4);
    for (std::size_t v = 0; v < p.count; ++v) {
      p.col.insert(p.col.end(), {rgb[3 * v], rgb[3 * v + 1], rgb[3 * v + 2], 1.0f});
    }
  } else {
    read("COLOR_0", 4, p.col);
  }
  if (skinned && read("WEIGHTS_0", 4, p.weights)) {
    const int joints = Attribute(src, "JOINTS_0");
    if (joints < 0) Fail(what + " has WEIGHTS_0 but no JOINTS_0");
    p.joints = accessors_.Uints(joints, 4, what + " JOINTS_0");
    if (p.joints.size() != p.weights.size()) {
      Fail(what + " JOINTS_0 and WEIGHTS_0 differ in length");
    }
  }

  std::vector<std::uint32_t> indices;
  if (src.indices >= 0) {
    indices = accessors_.Uints(src.indices, 1, what + " indices");
    for (std::uint32_t i : indices) {
      if (i >= p.count) {
        Fail(what + ": index " + std::to_string(i) + " past the " + std::to_string(p.count) +
             " vertices");
      }
    }
  } else {
    indices.resize(p.count);
    for (std::size_t i = 0; i < p.count; ++i) indices[i] = static_cast<std::uint32_t>(i);
  }
  budget_.Charge(static_cast<std::int64_t>(indices.size()), 3 * 4, what + " triangles");
  p.tris = Triangulate(mode, indices);
  p.material = src.material;
  return true;
}

const Skin& Converter::SkinOf(int index) {
  const auto cached = skins_.find(index);
  if (cached != skins_.end()) return cached->second;
  if (index < 0 || static_cast<std::size_t>(index) >= model_.skins.size()) {
    Fail("skin " + std::to_string(index) + " does not exist");
  }
  const tinygltf::Skin& src = model_.skins[static_cast<std::size_t>(index)];
  const std::string what = "skin " + std::to_string(index);
  Skin skin;
  std::vector<float> inverse;
  if (src.inverseBindMatrices >= 0) {
    inverse = accessors_.Floats(src.inverseBindMatrices, 16, what + " inverse bind matrices");
    if (inverse.size() < 16 * src.joints.size()) {
      Fail(what + ": fewer inverse bind matrices than joints");
    }
  }
  for (std::size_t j = 0; j < src.joints.size(); ++j) {
    const int joint = src.joints[j];
    if (joint < 0 || static_cast<std::size_t>(joint) >= model_.nodes.size() ||
        bone_[static_cast<std::size_t>(joint)] < 0) {
      Fail(what + ": joint node " + std::to_string(joint) + " is not in the scene");
    }
    skin.bones.push_back(bone_[static_cast<std::size_t>(joint)]);
    Mat4 bind;
    if (!inverse.empty()) {
      std::copy(inverse.begin() + static_cast<std::ptrdiff_t>(16 * j),
                inverse.begin() + static_cast<std::ptrdiff_t>(16 * j + 16), bind.m.begin());
    }
    const Mat4 to_rest = graph_.world[static_cast<std::size_t>(joint)] * bind;
    skin.moves = skin.moves || !NearIdentity(to_rest);
    skin.to_rest.push_back(to_rest);
    skin.normal_to_rest.push_back(NormalMatrix(to_rest));
  }
  if (skin.moves) {
    context_.warn_once(what, what +
                                 ": the joints' rest pose differs from the inverse bind "
                                 "matrices; the vertices are moved to where the joints put them");
  }
  return skins_[index] = std::move(skin);
}

void Converter::SkinPrimitive(Primitive& p, const Skin& skin, const std::string& what) const {
  for (std::size_t v = 0; v < p.count; ++v) {
    float* w = &p.weights[4 * v];
    const std::uint32_t* j = &p.joints[4 * v];
    float sum = 0;
    for (int k = 0; k < 4; ++k) {
      w[k] = std::max(w[k], 0.0f);
      if (w[k] > 0 && j[k] >= skin.bones.size()) {
        Fail(what + ": joint " + std::to_string(j[k]) + " of a skin of " +
             std::to_string(skin.bones.size()));
      }
      sum += w[k];
    }
    if (!(sum > 0)) continue;
    for (int k = 0; k < 4; ++k) w[k] /= sum;
    if (!skin.moves) continue;
    double pos[3] = {0, 0, 0}, nrm[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      if (!(w[k] > 0)) continue;
      const Vec3 q = TransformPoint(skin.to_rest[j[k]], &p.pos[3 * v]);
      pos[0] += w[k] * q.x;
      pos[1] += w[k] * q.y;
      pos[2] += w[k] * q.z;
      if (p.nrm.empty()) continue;
      const Vec3 n = TransformDirection(skin.normal_to_rest[j[k]], &p.nrm[3 * v]);
      nrm[0] += w[k] * n.x;
      nrm[1] += w[k] * n.y;
      nrm[2] += w[k] * n.z;
    }
    for (int c = 0; c < 3; ++c) p.pos[3 * v + c] = static_cast<float>(pos[c]);
    if (p.nrm.empty()) continue;
    for (int c = 0; c < 3; ++c) p.nrm[3 * v + c] = static_cast<float>(nrm[c]);
    Normalize3(&p.nrm[3 * v]);
  }
}

bool Converter::Animated() const {
  for (int node : graph_.order) {
    const tinygltf::Node& n = model_.nodes[static_cast<std::size_t>(node)];
    if (n.skin >= 0 && n.mesh >= 0) return true;
  }
  for (const Clip& clip : clips_) {
    if (!clip.channels.empty()) return true;
  }
  return false;
}

Track Converter::ReadTrack(const tinygltf::Animation& a, int sampler, int components,
                           const std::string& what) const {
  const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(sampler)];
  Track t;
  t.components = components;
  t.times = accessors_.Floats(s.input, 1, what + " input");
  if (t.times.empty()) Fail(what + " has no keys");
  for (std::size_t k = 1; k < t.times.size(); ++k) {
    if (t.times[k] < t.times[k - 1]) Fail(what + ": key times go backwards");
  }
  if (components == 0) return t;  // the times alone
  if (s.interpolation == "STEP") {
    t.interpolation = Track::kStep;
  } else if (s.interpolation == "CUBICSPLINE") {
    t.interpolation = Track::kCubic;
  } else if (s.interpolation != "LINEAR") {
    Fail(what + ": unknown interpolation \"" + s.interpolation + "\"");
  }
  t.values = accessors_.Floats(s.output, components, what + " output");
  const std::size_t per_key = t.interpolation == Track::kCubic ? 3 : 1;
  if (t.values.size() != t.times.size() * per_key * static_cast<std::size_t>(components)) {
    Fail(what + ": " + std::to_string(t.values.size() / static_cast<std::size_t>(components)) +
         " values for " + std::to_string(t.times.size()) + " keys");
  }
  return t;
}

void Converter::ReadClips() {
  std::vector<char> in_scene(model_.nodes.size(), 0);
  for (int node : graph_.order) in_scene[static_cast<std::size_t>(node)] = 1;
  channels_of_.assign(model_.nodes.size(), {});
  std::int64_t next = 0;
  for (std::size_t a = 0; a < model_.animations.size(); ++a) {
    const tinygltf::Animation& anim = model_.animations[a];
    Clip clip;
    double duration = 0;
    std::set<std::pair<int, std::string>> seen;
    for (std::size_t c = 0; c < anim.channels.size(); ++c) {
      const tinygltf::AnimationChannel& ch = anim.channels[c];
      const std::string what = "animation " + std::to_string(a) + " channel " + std::to_string(c);
      if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= anim.samplers.size()) {
        Fail(what + ": sampler " + std::to_string(ch.sampler) + " does not exist");
      }
      if (ch.target_node >= 0 && static_cast<std::size_t>(ch.target_node) >= model_.nodes.size()) {
        Fail(what + ": node " + std::to_string(ch.target_node) + " does not exist");
      }
      const bool moves = ch.target_path == "translation" || ch.target_path == "rotation";
      const bool used = moves && ch.target_node >= 0 &&
                        in_scene[static_cast<std::size_t>(ch.target_node)] &&
                        seen.insert({ch.target_node, ch.target_path}).second;
      if (!moves) {
        context_.warn_once("path " + ch.target_path, "animation of " + ch.target_path +
                                                         " is not played (" + what +
                                                         " and any others left out)");
      }
      // Every channel's times count towards the animation's length.
      Track track =
          ReadTrack(anim, ch.sampler, used ? (ch.target_path == "rotation" ? 4 : 3) : 0, what);
      duration = std::max(duration, static_cast<double>(track.times.back()));
      if (!used) continue;
      channels_of_[static_cast<std::size_t>(ch.target_node)].emplace_back(a, clip.channels.size());
      clip.channels.push_back({ch.target_node, ch.target_path == "rotation", std::move(track)});
    }
    const double frames = std::ceil(duration * kFramesPerSecond - 1e-6);
    if (frames > kMaxFrames - next) {
      Fail("animations longer than " + std::to_string(kMaxFrames) + " frames");
    }
    clip.first = static_cast<int>(next);
    clip.frames = static_cast<int>(std::max(frames, 0.0));
    next += clip.frames + 1;
    clips_.push_back(std::move(clip));
  }
}

void Converter::WriteStaticNode(int node) {
  const tinygltf::Node& n = model_.nodes[static_cast<std::size_t>(node)];
  const Transform& tr = graph_.local[static_cast<std::size_t>(node)];
  b3d::NodeEntry entry;
  entry.name = CutAtZero(n.name);
  entry.position = Engine(tr.t);
  entry.scale = {static_cast<float>(tr.s.x), static_cast<float>(tr.s.y),
                 static_cast<float>(tr.s.z)};
  entry.rotation = Engine(tr.r);
  b3d::BeginNode(body_, entry);
  const bool mirrored = n.mesh >= 0 && Det3(graph_.world[static_cast<std::size_t>(node)]) < 0;
  // A mesh used by several nodes is converted once (once more if some of them mirror it);
  // each node still gets its own copy, charged to the budget again.
  const auto converted = static_meshes_.find({n.mesh, mirrored});
  if (n.mesh >= 0 && converted != static_meshes_.end()) {
    const StaticMesh& done = converted->second;
    budget_.Charge(done.triangles, kTriangleBytes, "triangles");
    budget_.Charge(done.vertex_bytes, 1, "vertices");
    WriteGeometry(body_, done.geometry);
    for (int child : n.children) WriteStaticNode(child);
    body_.End();
    return;
  }
  Layout layout;
  if (n.mesh >= 0) {
    const tinygltf::Mesh& mesh = MeshOf(node);
    for (std::size_t i = 0; i < mesh.primitives.size(); ++i) {
      layout.Add(mesh.primitives[i], MeshName(n.mesh) + " primitive " + std::to_string(i));
    }
  }
  MeshChunk geometry(layout, context_, materials_, budget_, 0);
  if (n.mesh >= 0) {
    for (std::size_t i = 0; i < MeshOf(node).primitives.size(); ++i) {
      // Decoded once, for the plain and the mirrored conversion alike.
      const auto key = std::make_pair(n.mesh, static_cast<int>(i));
      auto it = static_primitives_.find(key);
      if (it == static_primitives_.end()) {
        Primitive p;
        std::optional<Primitive> drawn;
        if (ReadPrimitive(n.mesh, static_cast<int>(i), false, p)) drawn = std::move(p);
        it = static_primitives_.emplace(key, std::move(drawn)).first;
      }
      if (it->second) geometry.Add(*it->second, mirrored, -1, nullptr);
    }
  }
  const std::int64_t triangles = geometry.ChargedTriangles();
  const std::int64_t vertex_bytes = geometry.ChargedVertexBytes();
  Geometry written = geometry.Write(body_);
  if (n.mesh >= 0) {
    static_meshes_[{n.mesh, mirrored}] = {std::move(written), triangles, vertex_bytes};
  }
  for (int child : n.children) WriteStaticNode(child);
  body_.End();
}

void Converter::WriteAnimatedScene() {
  // Bones are numbered in the order they are written: depth first.
  for (std::size_t i = 0; i < graph_.order.size(); ++i) {
    bone_[static_cast<std::size_t>(graph_.order[i])] = static_cast<int>(i);
  }
  Layout layout;
  for (int node : graph_.order) {
    if (model_.nodes[static_cast<std::size_t>(node)].mesh < 0) continue;
    const tinygltf::Mesh& mesh = MeshOf(node);
    for (std::size_t i = 0; i < mesh.primitives.size(); ++i) {
      layout.Add(mesh.primitives[i], MeshName(model_.nodes[static_cast<std::size_t>(node)].mesh) +
                                         " primitive " + std::to_string(i));
    }
  }
  MeshChunk geometry(layout, context_, materials_, budget_, graph_.order.size());
  for (int node : graph_.order) {
    const tinygltf::Node& n = model_.nodes[static_cast<std::size_t>(node)];
    if (n.mesh < 0) continue;
    const Skin* skin = n.skin >= 0 ? &SkinOf(n.skin) : nullptr;
    for (std::size_t i = 0; i < MeshOf(node).primitives.size(); ++i) {
      Primitive p;
      if (!ReadPrimitive(n.mesh, static_cast<int>(i), skin != nullptr, p)) continue;
      if (skin != nullptr && !p.joints.empty()) {
        SkinPrimitive(p, *skin, MeshName(n.mesh) + " primitive " + std::to_string(i));
        geometry.Add(p, false, -1, &skin->bones);
      } else {
        const Mat4& world = graph_.world[static_cast<std::size_t>(node)];
        Place(p, world);
        geometry.Add(p, Det3(world) < 0, bone_[static_cast<std::size_t>(node)], nullptr);
      }
    }
  }
  geometry.Write(body_);
  const int last = clips_.empty() ? 0 : clips_.back().first + clips_.back().frames;
  b3d::WriteAnim(body_, 0, last, static_cast<float>(kFramesPerSecond));
  for (int root : graph_.roots) WriteBone(root, geometry);
}

// The uniform scale a node's rest scale passes to the translations below it.
double UniformScale(const Vec3& s, const LoadContext& context) {
  const double a = std::fabs(s.x), b = std::fabs(s.y), c = std::fabs(s.z);
  if (std::max({a, b, c}) > 1.0001 * std::min({a, b, c})) {
    context.warn_once("non-uniform scale",
                      "non-uniform scale on a node of an animated model is "
                      "taken as its mean by the nodes below it");
    return std::cbrt(a * b * c);
  }
  return (a + b + c) / 3;
}

void Converter::WriteBone(int node, const MeshChunk& geometry) {
  const auto i = static_cast<std::size_t>(node);
  const tinygltf::Node& n = model_.nodes[i];
  const Transform& tr = graph_.local[i];
  const int up = graph_.parent[i];
  scale_[i] = up < 0 ? 1
                     : scale_[static_cast<std::size_t>(up)] *
                           UniformScale(graph_.local[static_cast<std::size_t>(up)].s, context_);
  b3d::NodeEntry entry;
  entry.name = CutAtZero(n.name);
  entry.position = Engine(Vec3{tr.t.x * scale_[i], tr.t.y * scale_[i], tr.t.z * scale_[i]});
  entry.rotation = Engine(tr.r);
  b3d::BeginNode(body_, entry);
  b3d::WriteBone(body_, geometry.Weights(bone_[i]));
  WriteKeys(node);
  for (int child : n.children) WriteBone(child, geometry);
  body_.End();
}

void Converter::WriteKeys(int node) {
  const double scale = scale_[static_cast<std::size_t>(node)];
  for (const auto& [clip_index, channel_index] : channels_of_[static_cast<std::size_t>(node)]) {
    const Clip& clip = clips_[clip_index];
    const Channel& channel = clip.channels[channel_index];
    // The sampled keys, and their bytes in the file, which may be held twice as it grows.
    budget_.Charge(clip.frames + 1, sizeof(b3d::AnimKey) + 2 * kKeyBytes, "animation keys");
    std::vector<b3d::AnimKey> keys(static_cast<std::size_t>(clip.frames) + 1);
    std::size_t at = 0;
    for (int f = 0; f <= clip.frames; ++f) {
      double v[4] = {0, 0, 0, 0};
      channel.track.Sample(f / kFramesPerSecond, at, v);
      b3d::AnimKey& key = keys[static_cast<std::size_t>(f)];
      key.frame = clip.first + f;
      if (channel.rotation) {  // normalised: a cubic spline leaves unit length
        key.rotation = Engine(Normalized({v[0], v[1], v[2], v[3]}));
      } else {
        key.position = Engine(Vec3{v[0] * scale, v[1] * scale, v[2] * scale});
      }
    }
    b3d::WriteKeys(body_, channel.rotation ? b3d::kKeyRotation : b3d::kKeyPosition, keys);
  }
}

Conversion Converter::Run(const std::string& root_name) {
  static const std::set<std::string> kRead = {"KHR_materials_unlit", "KHR_mesh_quantization"};
  for (const std::string& extension : model_.extensionsRequired) {
    if (kRead.count(extension) == 0) Fail("needs extension " + extension + ", which is not read");
  }
  ReadClips();
  bone_.assign(model_.nodes.size(), -1);
  scale_.assign(model_.nodes.size(), 1);

  // The materials, known only once the geometry is converted, go in before the nodes at the end.
  b3d::BeginFile(body_);
  const std::size_t materials_at = body_.Size();
  b3d::NodeEntry root;
  const int scene = model_.defaultScene >= 0 ? model_.defaultScene : 0;
  root.name =
      model_.scenes.empty() ? "" : CutAtZero(model_.scenes[static_cast<std::size_t>(scene)].name);
  if (root.name.empty()) root.name = root_name;
  b3d::BeginNode(body_, root);
  if (Animated()) {
    WriteAnimatedScene();
  } else {
    // The root: an empty mesh.
    MeshChunk(Layout{}, context_, materials_, budget_, 0).Write(body_);
    for (int node : graph_.roots) WriteStaticNode(node);
  }
  body_.End();
  budget_.Charge(static_cast<std::int64_t>(body_.Size()), 1, "the model");
  b3d::ChunkWriter materials;
  materials_.Write(materials);
  body_.Insert(materials_at, materials.Bytes());
  body_.End();

  Conversion result;
  result.b3d = body_.Take();
  result.pixmaps = materials_.TakePixmaps();
  if (Animated()) {
    for (const Clip& clip : clips_) {
      result.sequences.emplace_back(clip.first, clip.first + clip.frames);
    }
  }
  return result;
}

}  // namespace

Conversion Convert(const Document& doc, const std::string& root_name, const LoadContext& context) {
  return Converter(doc, context).Run(root_name);
}

}  // namespace gltf
