// glTF to the model description. The description's root node, named after the scene, holds the
// scene's root nodes; each glTF node becomes a node with its name, translation, rotation and
// scale (a matrix is decomposed into them).
//
// Everything is mirrored into the engine's space (gltf_space.h). A surface holds positions and
// normals with z negated and triangles with their corners reversed, which undoes the mirror:
// the accessors' values and indices go into the surfaces' arrays as they are, in the order the
// file has them (a primitive's vertices are its surface's, unused ones too). A node whose rest
// transform mirrors (negative determinant) has its triangles reversed, as glTF asks.
//
// Models without skins or node animation: every node is a mesh (empty when it has no glTF mesh)
// and its primitives are its surfaces, in the node's own space. A mesh used by several nodes is
// read once (once more if some of them mirror it) and copied for each.
//
// Animated models (a skinned mesh, or a translation, rotation or scale channel): the engine
// animates a mesh through its bones, so the nodes that move are bones: every joint, every node
// a channel moves, and every node above one of these. Bones carry their rest scale and scale
// keys (a non-uniform scale included). Skinned primitives go into the root mesh, weighted to
// their joints' bones. Other geometry stays in its node's space: a node that is no bone is a
// mesh of its own, and a bone with a glTF mesh gets a mesh under it (named after the glTF mesh,
// or the node) that moves with it. When a skin's inverse bind matrices disagree with its
// joints' rest pose, glTF draws the mesh where the joints put it, so its vertices are skinned
// into that place here (exact when all joints of a vertex disagree alike, as in a moved
// skeleton).
//
// Animations: each is one sequence, on one timeline of kFramesPerSecond frames a second, each
// starting on the frame after the previous one's last and ending on the frame of its last key
// (FrameAt: a time that is a frame's, as a float holds it, is that frame). Keys are kept where
// the file has them (a step key also holds its value up to the next key); cubic splines are
// sampled at every frame they span; each channel holds its first and last values to the ends of
// its animation, as glTF asks. Morph-weight channels are not played.
#include "engine/model/gltf_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <type_traits>

#include "engine/model/gltf_accessor.h"
#include "engine/model/gltf_space.h"

namespace gltf {

namespace {

using Desc = TModelDesc;

// Keys are taken at 60 frames a second, the rate of the frame timer UpdateWorld usually runs
// at, so that Animate(mesh, mode, 1, seq) plays an animation at the speed it was made for.
constexpr double kFramesPerSecond = 60;
constexpr std::int64_t kMaxFrames = std::int64_t{1} << 24;  // 77 hours of animation
constexpr std::size_t kMaxSurfaceVertices = 65536;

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
// roots without parents) and orders the scene's nodes. Nothing here recurses, so a tree of any
// depth the file describes is read.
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

  // Depth first, children in file order.
  std::vector<int> stack(g.roots.rbegin(), g.roots.rend());
  while (!stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    const auto i = static_cast<std::size_t>(node);
    const int up = g.parent[i];
    g.world[i] =
        up >= 0 ? g.world[static_cast<std::size_t>(up)] * g.local[i].Matrix() : g.local[i].Matrix();
    g.order.push_back(node);
    const std::vector<int>& children = model.nodes[i].children;
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return g;
}

// ---- primitives ----

int Attribute(const tinygltf::Primitive& p, const char* name) {
  const auto it = p.attributes.find(name);
  return it == p.attributes.end() ? -1 : it->second;
}

int Mode(const tinygltf::Primitive& p, const std::string& what) {
  const int mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
  if (mode > TINYGLTF_MODE_TRIANGLE_FAN) Fail(what + ": unknown mode " + std::to_string(mode));
  return mode;
}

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

// A glTF triangle (a, b, c), fronts counter-clockwise, as a surface stores it: so, since the
// surface's layout undoes the mirror into the engine's space, or (c, b, a) when its node
// mirrors it.
inline void StoreTriangle(std::uint16_t* out, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                          bool mirrored) {
  out[0] = static_cast<std::uint16_t>(mirrored ? c : a);
  out[1] = static_cast<std::uint16_t>(b);
  out[2] = static_cast<std::uint16_t>(mirrored ? a : c);
}

// n indices of type C, stride bytes apart, into 16-bit indices of a surface of `vertices`
// (at most 65 536); false when one names a vertex past them. One plain loop the compiler runs
// several values at a time.
template <typename C>
bool NarrowIndices(const std::uint8_t* p, std::size_t stride, std::size_t n, std::size_t vertices,
                   std::uint16_t* out) {
  if (vertices == 0) return n == 0;
  const auto last = static_cast<std::uint32_t>(vertices - 1);
  std::uint32_t past = 0;
  auto narrow = [&](auto step) {
    for (std::size_t i = 0; i < n; ++i) {
      C v;
      std::memcpy(&v, p + i * step, sizeof(C));
      past |= static_cast<std::uint32_t>(v > last);
      out[i] = static_cast<std::uint16_t>(v);
    }
  };
  // Packed indices with a stride the compiler knows.
  if (stride == sizeof(C)) {
    narrow(std::integral_constant<std::size_t, sizeof(C)>());
  } else {
    narrow(stride);
  }
  return past == 0;
}

void Normalize3(float* v) {
  const double len = std::sqrt(double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
  if (!(len > 0)) return;
  for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(v[k] / len);
}

// A skin: the bone number (from 1) of each joint, and each joint's rest pose times its inverse
// bind matrix, which is the identity unless the two disagree.
struct Skin {
  std::vector<int> bones;
  std::vector<Mat4> to_rest, normal_to_rest;
  bool moves = false;
};

// A primitive's vertices as one surface would hold them (all of them, in the accessors' order),
// its triangles as glTF indices, and for skinned primitives its joints and weights.
struct Primitive {
  Desc::Surface surface;
  std::size_t count = 0;
  std::vector<std::uint32_t> tris;  // empty when read straight into surface.tris
  std::vector<std::uint32_t> joints;
  std::vector<float> weights;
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

enum Path { kTranslation, kRotation, kScale };

struct Channel {
  int node = -1;
  Path path = kTranslation;
  Track track;
};

struct Clip {
  std::string name;
  std::vector<Channel> channels;
  int first = 0, frames = 0;
};

// ---- the reader ----

class SceneReader {
 public:
  SceneReader(const Document& doc, const LoadContext& context, Desc& desc)
      : model_(doc.model),
        context_(context),
        d_(desc),
        accessors_(model_, desc),
        materials_(model_, accessors_, context_, desc),
        graph_(BuildGraph(model_)) {}

  void Read(const std::string& root_name);

 private:
  std::string MeshName(int mesh) const { return "mesh " + std::to_string(mesh); }
  const tinygltf::Mesh& MeshOf(int node) const;
  bool ReadPrimitive(int mesh, int index, bool mirrored, bool skinned, Primitive& p);
  void ReadTriangles(const tinygltf::Primitive& src, int mode, bool mirrored, Primitive& p,
                     const std::string& what);
  // The primitive's surfaces (more than one past 65 536 vertices) appended to a mesh.
  void AddSurfaces(Primitive& p, bool mirrored, Desc::Mesh& mesh);
  const Skin& SkinOf(int skin);
  void SkinPrimitive(Primitive& p, const Skin& skin, const std::string& what);
  bool Animated() const;
  void ReadClips();
  Track ReadTrack(const tinygltf::Animation& a, int sampler, int components,
                  const std::string& what) const;
  // The description's mesh of a node's glTF mesh (the node has no skin), read once per mesh and
  // mirroring; -1 when none of its primitives draws.
  int RigidMesh(int node, bool mirrored);
  int AddMesh(Desc::Mesh mesh);

  int AddNode(int gltf_node, Desc::Node::Kind kind, int parent);
  void ReadStaticScene();
  void ReadAnimatedScene();
  void AddKeys(int gltf_node, Desc::Node& bone);

  const tinygltf::Model& model_;
  const LoadContext& context_;
  Desc& d_;
  Accessors accessors_;
  Materials materials_;
  const SceneGraph graph_;
  std::vector<int> bone_;  // bone number (from 1) by node, animated models
  std::map<int, Skin> skins_;
  std::map<std::pair<int, bool>, int> rigid_meshes_;  // by glTF mesh and mirroring
  std::vector<Clip> clips_;
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> channels_of_;  // by node
};

const tinygltf::Mesh& SceneReader::MeshOf(int node) const {
  const int mesh = model_.nodes[static_cast<std::size_t>(node)].mesh;
  if (static_cast<std::size_t>(mesh) >= model_.meshes.size()) {
    Fail("node " + std::to_string(node) + ": " + MeshName(mesh) + " does not exist");
  }
  return model_.meshes[static_cast<std::size_t>(mesh)];
}

bool SceneReader::ReadPrimitive(int mesh, int index, bool mirrored, bool skinned, Primitive& p) {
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
  p.count = accessors_.Count(position, 3, what + " POSITION");
  d_.Charge(what + " vertices", static_cast<std::int64_t>(std::min<std::uint64_t>(
                                    p.count, std::numeric_limits<std::int64_t>::max())),
            kDescVertexBytes);
  if (p.count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    Fail(what + ": too many vertices");
  }
  Desc::Surface& s = p.surface;
  // Each attribute straight into the surface's array: the surface's layout undoes the mirror.
  auto read = [&](const char* name, int components, std::vector<float>& out) {
    const int a = Attribute(src, name);
    if (a < 0) return false;
    const std::size_t n = accessors_.Count(a, components, what + " " + name);
    if (n != p.count) {
      Fail(what + " " + name + " has " + std::to_string(n) + " elements for " +
           std::to_string(p.count) + " positions");
    }
    accessors_.FloatsInto(a, components, what + " " + name, out);
    return true;
  };
  read("POSITION", 3, s.coords);
  s.smooth_normals = !read("NORMAL", 3, s.normals);
  read("TEXCOORD_0", 2, s.tex0);
  read("TEXCOORD_1", 2, s.tex1);
  const int color = Attribute(src, "COLOR_0");
  bool colors = false;
  if (color >= 0 && static_cast<std::size_t>(color) < model_.accessors.size() &&
      model_.accessors[static_cast<std::size_t>(color)].type == TINYGLTF_TYPE_VEC3) {
    std::vector<float> rgb;
    read("COLOR_0", 3, rgb);
    s.colors.resize(4 * p.count);
    for (std::size_t v = 0; v < p.count; ++v) {
      std::copy_n(&rgb[3 * v], 3, &s.colors[4 * v]);
      s.colors[4 * v + 3] = 1.0f;
    }
    colors = true;
  } else {
    colors = read("COLOR_0", 4, s.colors);
  }
  if (colors) {
    // Vertex colours are multiplied by the material's base colour, which a brush would not do.
    const std::array<float, 4> base = materials_.BaseColor(src.material);
    for (std::size_t i = 0; i < s.colors.size(); ++i) s.colors[i] *= base[i % 4];
  }
  if (skinned) {
    std::vector<float> weights;
    if (read("WEIGHTS_0", 4, weights)) {
      const int joints = Attribute(src, "JOINTS_0");
      if (joints < 0) Fail(what + " has WEIGHTS_0 but no JOINTS_0");
      p.joints = accessors_.Uints(joints, 4, what + " JOINTS_0");
      if (p.joints.size() != weights.size()) {
        Fail(what + " JOINTS_0 and WEIGHTS_0 differ in length");
      }
      p.weights = std::move(weights);
    }
  }
  ReadTriangles(src, mode, mirrored, p, what);
  s.material = materials_.Material(src.material, colors);
  return true;
}

void SceneReader::ReadTriangles(const tinygltf::Primitive& src, int mode, bool mirrored,
                                Primitive& p, const std::string& what) {
  const std::size_t n = src.indices >= 0 ? accessors_.Count(src.indices, 1, what + " indices")
                                         : p.count;
  d_.Charge(what + " triangles", static_cast<std::int64_t>(n / 3), kDescTriangleBytes);
  // A triangle list of a surface's size goes from the index buffer straight into the
  // surface's triangles.
  Accessors::Plain plain;
  if (mode == TINYGLTF_MODE_TRIANGLES && p.count <= kMaxSurfaceVertices && src.indices >= 0 &&
      n % 3 == 0 && accessors_.PlainElements(src.indices, 1, what + " indices", plain)) {
    std::vector<std::uint16_t>& tris = p.surface.tris;
    tris.resize(n / 3 * 3);
    bool valid = false;
    switch (plain.component_type) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        valid = NarrowIndices<std::uint8_t>(plain.data, plain.stride, tris.size(), p.count,
                                            tris.data());
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        valid = NarrowIndices<std::uint16_t>(plain.data, plain.stride, tris.size(), p.count,
                                             tris.data());
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        valid = NarrowIndices<std::uint32_t>(plain.data, plain.stride, tris.size(), p.count,
                                             tris.data());
        break;
      default:
        Fail(what + " indices: accessor " + std::to_string(src.indices) +
             " must hold unsigned integers");
    }
    if (!valid) {
      // Found again one by one, for the message.
      for (std::uint32_t i : accessors_.Uints(src.indices, 1, what + " indices")) {
        if (i >= p.count) {
          Fail(what + ": index " + std::to_string(i) + " past the " + std::to_string(p.count) +
               " vertices");
        }
      }
    }
    if (mirrored) {
      for (std::size_t t = 0; t < tris.size(); t += 3) std::swap(tris[t], tris[t + 2]);
    }
    return;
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
    d_.Charge(what + " indices", static_cast<std::int64_t>(p.count), sizeof(std::uint32_t));
    indices.resize(p.count);
    for (std::size_t i = 0; i < p.count; ++i) indices[i] = static_cast<std::uint32_t>(i);
  }
  // Strips and fans give up to three corners an index.
  d_.Charge(what + " triangles", static_cast<std::int64_t>(indices.size()), 3 * sizeof(std::uint32_t));
  p.tris = Triangulate(mode, indices);
}

// Keeps a vertex's weights above 0, the largest first; of equal weights the one in the earlier
// slot comes first. Bone numbers of the vertex's joints.
void SortWeights(const std::uint32_t* joints, const float* weights, const std::vector<int>& bones,
                 int* bone_out, float* weight_out) {
  int order[4] = {0, 1, 2, 3};
  std::stable_sort(order, order + 4, [&](int a, int b) { return weights[a] > weights[b]; });
  for (int k = 0; k < 4; ++k) {
    const int j = order[k];
    const bool used = weights[j] > 0;
    bone_out[k] = used ? bones[joints[j]] : 0;
    weight_out[k] = used ? weights[j] : 0.0f;
  }
}

void SceneReader::AddSurfaces(Primitive& p, bool mirrored, Desc::Mesh& mesh) {
  Desc::Surface& all = p.surface;
  const bool weighted = all.animated;
  if (p.tris.empty()) {
    // Read straight in: one surface of all the primitive's vertices (none without triangles).
    if (!all.tris.empty()) mesh.surfaces.push_back(std::move(all));
    return;
  }
  // Triangles from the index list: surfaces of at most 65 536 vertices, each holding the
  // vertices its triangles use in the order they first use them.
  std::vector<int> slot(p.count, -1);
  std::vector<std::uint32_t> used;
  Desc::Surface part;
  auto close = [&]() {
    if (part.tris.empty()) return;
    d_.Charge("vertices", static_cast<std::int64_t>(used.size()), kDescVertexBytes);
    auto gather = [&](const std::vector<float>& from, std::vector<float>& to, std::size_t per) {
      if (from.empty()) return;
      to.resize(used.size() * per);
      for (std::size_t i = 0; i < used.size(); ++i) {
        std::copy_n(&from[used[i] * per], per, &to[i * per]);
      }
    };
    gather(all.coords, part.coords, 3);
    gather(all.normals, part.normals, 3);
    gather(all.colors, part.colors, 4);
    gather(all.tex0, part.tex0, 2);
    gather(all.tex1, part.tex1, 2);
    part.material = all.material;
    part.smooth_normals = all.smooth_normals;
    if (weighted) {
      part.animated = true;
      for (std::size_t k = 0; k < 4; ++k) {
        part.bone_no[k].resize(used.size());
        part.weight[k].resize(used.size());
        for (std::size_t i = 0; i < used.size(); ++i) {
          part.bone_no[k][i] = all.bone_no[k].empty() ? 0 : all.bone_no[k][used[i]];
          part.weight[k][i] = all.weight[k].empty() ? 0.0f : all.weight[k][used[i]];
        }
      }
    }
    mesh.surfaces.push_back(std::move(part));
    part = Desc::Surface();
    for (std::uint32_t v : used) slot[v] = -1;
    used.clear();
  };
  for (std::size_t t = 0; t + 2 < p.tris.size(); t += 3) {
    const std::uint32_t a = p.tris[t], b = p.tris[t + 1], c = p.tris[t + 2];
    const std::size_t fresh =
        (slot[a] < 0) + (slot[b] < 0 && b != a) + (slot[c] < 0 && c != a && c != b);
    if (used.size() + fresh > kMaxSurfaceVertices) close();
    for (std::uint32_t v : {a, b, c}) {
      if (slot[v] >= 0) continue;
      slot[v] = static_cast<int>(used.size());
      used.push_back(v);
    }
    part.tris.resize(part.tris.size() + 3);
    StoreTriangle(&part.tris[part.tris.size() - 3], static_cast<std::uint32_t>(slot[a]),
                  static_cast<std::uint32_t>(slot[b]), static_cast<std::uint32_t>(slot[c]),
                  mirrored);
  }
  close();
}

const Skin& SceneReader::SkinOf(int index) {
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
        bone_[static_cast<std::size_t>(joint)] <= 0) {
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

// Normalises a skinned primitive's weights, gives each vertex its bones, largest weight first,
// and moves the vertices to where the joints' rest pose puts them when the skin says so.
void SceneReader::SkinPrimitive(Primitive& p, const Skin& skin, const std::string& what) {
  Desc::Surface& s = p.surface;
  d_.Charge(what + " weights", static_cast<std::int64_t>(p.count), kDescWeightBytes);
  for (std::size_t k = 0; k < 4; ++k) {
    s.bone_no[k].assign(p.count, 0);
    s.weight[k].assign(p.count, 0.0f);
  }
  s.animated = true;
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
    int bones[4];
    float weights[4];
    SortWeights(j, w, skin.bones, bones, weights);
    for (std::size_t k = 0; k < 4; ++k) {
      s.bone_no[k][v] = bones[k];
      s.weight[k][v] = weights[k];
    }
    if (!skin.moves) continue;
    double pos[3] = {0, 0, 0}, nrm[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      if (!(w[k] > 0)) continue;
      const Vec3 q = TransformPoint(skin.to_rest[j[k]], &s.coords[3 * v]);
      pos[0] += w[k] * q.x;
      pos[1] += w[k] * q.y;
      pos[2] += w[k] * q.z;
      if (s.normals.empty()) continue;
      const Vec3 n = TransformDirection(skin.normal_to_rest[j[k]], &s.normals[3 * v]);
      nrm[0] += w[k] * n.x;
      nrm[1] += w[k] * n.y;
      nrm[2] += w[k] * n.z;
    }
    for (int c = 0; c < 3; ++c) s.coords[3 * v + c] = static_cast<float>(pos[c]);
    if (s.normals.empty()) continue;
    for (int c = 0; c < 3; ++c) s.normals[3 * v + c] = static_cast<float>(nrm[c]);
    Normalize3(&s.normals[3 * v]);
  }
  p.joints.clear();
  p.weights.clear();
}

bool SceneReader::Animated() const {
  for (int node : graph_.order) {
    const tinygltf::Node& n = model_.nodes[static_cast<std::size_t>(node)];
    if (n.skin >= 0 && n.mesh >= 0) return true;
  }
  for (const Clip& clip : clips_) {
    if (!clip.channels.empty()) return true;
  }
  return false;
}

Track SceneReader::ReadTrack(const tinygltf::Animation& a, int sampler, int components,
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

void SceneReader::ReadClips() {
  std::vector<char> in_scene(model_.nodes.size(), 0);
  for (int node : graph_.order) in_scene[static_cast<std::size_t>(node)] = 1;
  channels_of_.assign(model_.nodes.size(), {});
  std::int64_t next = 0;
  for (std::size_t a = 0; a < model_.animations.size(); ++a) {
    const tinygltf::Animation& anim = model_.animations[a];
    Clip clip;
    clip.name = CutAtZero(anim.name);
    float duration = 0;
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
      const bool moves = ch.target_path == "translation" || ch.target_path == "rotation" ||
                         ch.target_path == "scale";
      const bool used = moves && ch.target_node >= 0 &&
                        in_scene[static_cast<std::size_t>(ch.target_node)] &&
                        seen.insert({ch.target_node, ch.target_path}).second;
      if (!moves) {
        context_.warn_once("path " + ch.target_path, "animation of " + ch.target_path +
                                                         " is not played (" + what +
                                                         " and any others left out)");
      }
      const Path path = ch.target_path == "rotation" ? kRotation
                        : ch.target_path == "scale"  ? kScale
                                                     : kTranslation;
      // Every channel's times count towards the animation's length.
      Track track = ReadTrack(anim, ch.sampler, used ? (path == kRotation ? 4 : 3) : 0, what);
      duration = std::max(duration, track.times.back());
      if (!used) continue;
      channels_of_[static_cast<std::size_t>(ch.target_node)].emplace_back(a, clip.channels.size());
      clip.channels.push_back({ch.target_node, path, std::move(track)});
    }
    const double frames = std::ceil(FrameAt(duration));
    if (frames > kMaxFrames - next) {
      Fail("animations longer than " + std::to_string(kMaxFrames) + " frames");
    }
    clip.first = static_cast<int>(next);
    clip.frames = static_cast<int>(std::max(frames, 0.0));
    next += clip.frames + 1;
    clips_.push_back(std::move(clip));
  }
}

int SceneReader::RigidMesh(int node, bool mirrored) {
  const tinygltf::Node& n = model_.nodes[static_cast<std::size_t>(node)];
  const auto key = std::make_pair(n.mesh, mirrored);
  const auto found = rigid_meshes_.find(key);
  if (found != rigid_meshes_.end()) return found->second;
  Desc::Mesh mesh;
  for (std::size_t i = 0; i < MeshOf(node).primitives.size(); ++i) {
    Primitive p;
    if (ReadPrimitive(n.mesh, static_cast<int>(i), mirrored, false, p)) AddSurfaces(p, mirrored, mesh);
  }
  return rigid_meshes_[key] = AddMesh(std::move(mesh));
}

int SceneReader::AddMesh(Desc::Mesh mesh) {
  if (mesh.surfaces.empty()) return -1;
  d_.meshes.push_back(std::move(mesh));
  return static_cast<int>(d_.meshes.size()) - 1;
}

int SceneReader::AddNode(int gltf_node, Desc::Node::Kind kind, int parent) {
  const tinygltf::Node& n = model_.nodes[static_cast<std::size_t>(gltf_node)];
  const Transform& tr = graph_.local[static_cast<std::size_t>(gltf_node)];
  Desc::Node node;
  node.name = CutAtZero(n.name);
  node.kind = kind;
  node.parent = parent;
  const std::array<float, 3> p = Engine(tr.t);
  node.px = p[0];
  node.py = p[1];
  node.pz = p[2];
  node.sx = static_cast<float>(tr.s.x);
  node.sy = static_cast<float>(tr.s.y);
  node.sz = static_cast<float>(tr.s.z);
  const std::array<float, 4> q = Engine(tr.r);
  node.qw = q[0];
  node.qx = q[1];
  node.qy = q[2];
  node.qz = q[3];
  d_.nodes.push_back(std::move(node));
  return static_cast<int>(d_.nodes.size()) - 1;
}

void SceneReader::ReadStaticScene() {
  // The root: an empty mesh; then the nodes, depth first, each under its parent's node.
  std::vector<int> index_of(model_.nodes.size(), 0);
  for (int node : graph_.order) {
    const auto i = static_cast<std::size_t>(node);
    const int up = graph_.parent[i];
    const int at = AddNode(node, Desc::Node::kMesh, up >= 0 ? index_of[static_cast<std::size_t>(up)] : 0);
    index_of[i] = at;
    if (model_.nodes[i].mesh < 0) continue;
    const int mesh = RigidMesh(node, Det3(graph_.world[i]) < 0);
    d_.nodes[static_cast<std::size_t>(at)].mesh = mesh;
  }
}

void SceneReader::ReadAnimatedScene() {
  // The bones: joints of the skins in use, nodes that channels move, and the nodes above them.
  const std::size_t n = model_.nodes.size();
  std::vector<char> bone(n, 0);
  auto mark = [&](int node) {
    for (int at = node; at >= 0 && !bone[static_cast<std::size_t>(at)];
         at = graph_.parent[static_cast<std::size_t>(at)]) {
      bone[static_cast<std::size_t>(at)] = 1;
    }
  };
  std::vector<char> in_scene(n, 0);
  for (int node : graph_.order) in_scene[static_cast<std::size_t>(node)] = 1;
  for (int node : graph_.order) {
    const tinygltf::Node& nd = model_.nodes[static_cast<std::size_t>(node)];
    if (nd.skin < 0 || nd.mesh < 0) continue;
    if (static_cast<std::size_t>(nd.skin) >= model_.skins.size()) {
      Fail("skin " + std::to_string(nd.skin) + " does not exist");
    }
    for (int joint : model_.skins[static_cast<std::size_t>(nd.skin)].joints) {
      if (joint >= 0 && static_cast<std::size_t>(joint) < n && in_scene[static_cast<std::size_t>(joint)]) {
        mark(joint);
      }
    }
  }
  for (const Clip& clip : clips_) {
    for (const Channel& ch : clip.channels) mark(ch.node);
  }

  // Nodes depth first; bones are numbered in that order.
  Desc::Node& root = d_.nodes[0];
  root.anim_frames = clips_.empty() ? 0 : clips_.back().first + clips_.back().frames;
  for (const Clip& clip : clips_) {
    root.sequences.push_back({clip.name, clip.first, clip.first + clip.frames});
  }
  const int key_frames = root.anim_frames;
  Desc::Mesh skinned;
  bone_.assign(n, 0);
  std::vector<int> index_of(n, 0);
  for (int node : graph_.order) {
    const auto i = static_cast<std::size_t>(node);
    const int up = graph_.parent[i];
    const int parent = up >= 0 ? index_of[static_cast<std::size_t>(up)] : 0;
    if (bone[i]) {
      const int at = AddNode(node, Desc::Node::kBone, parent);
      index_of[i] = at;
      skinned.bones.push_back(at);
      bone_[i] = static_cast<int>(skinned.bones.size());
      Desc::Node& b = d_.nodes[static_cast<std::size_t>(at)];
      b.key_frames = key_frames;
      AddKeys(node, b);
    } else {
      index_of[i] = AddNode(node, Desc::Node::kMesh, parent);
    }
  }
  // Geometry: skinned primitives into the root, the rest in their nodes' space.
  for (int node : graph_.order) {
    const auto i = static_cast<std::size_t>(node);
    const tinygltf::Node& nd = model_.nodes[i];
    if (nd.mesh < 0) continue;
    const bool mirrored = Det3(graph_.world[i]) < 0;
    int rigid = -1;
    if (nd.skin < 0) {
      rigid = RigidMesh(node, mirrored);
    } else {
      const Skin& skin = SkinOf(nd.skin);
      Desc::Mesh own;
      const tinygltf::Mesh& mesh = MeshOf(node);
      for (std::size_t k = 0; k < mesh.primitives.size(); ++k) {
        // Skinned vertices are placed by their joints, which the node's mirror does not turn.
        const bool weighted = Attribute(mesh.primitives[k], "WEIGHTS_0") >= 0;
        Primitive p;
        if (!ReadPrimitive(nd.mesh, static_cast<int>(k), mirrored && !weighted, true, p)) continue;
        if (p.joints.empty()) {
          AddSurfaces(p, mirrored, own);
          continue;
        }
        SkinPrimitive(p, skin, MeshName(nd.mesh) + " primitive " + std::to_string(k));
        AddSurfaces(p, false, skinned);
      }
      rigid = AddMesh(std::move(own));
    }
    if (rigid < 0) continue;
    int holder = index_of[i];
    if (bone[i]) {
      // A mesh under the bone that moves it, named after the glTF mesh.
      Desc::Node mesh_node;
      mesh_node.name = CutAtZero(model_.meshes[static_cast<std::size_t>(nd.mesh)].name);
      if (mesh_node.name.empty()) mesh_node.name = d_.nodes[static_cast<std::size_t>(holder)].name;
      mesh_node.parent = holder;
      d_.nodes.push_back(std::move(mesh_node));
      holder = static_cast<int>(d_.nodes.size()) - 1;
    }
    d_.nodes[static_cast<std::size_t>(holder)].mesh = rigid;
  }
  d_.nodes[0].mesh = static_cast<int>(d_.meshes.size());
  d_.meshes.push_back(std::move(skinned));
  d_.bones_scale = true;
}

// Appends keys: frames of one track, each value converted by `value`.
template <typename Value>
void AddKey(Desc::Keys& keys, double frame, const Value& value) {
  keys.frames.push_back(static_cast<float>(frame));
  keys.values.insert(keys.values.end(), value.begin(), value.end());
}

void SceneReader::AddKeys(int gltf_node, Desc::Node& bone) {
  for (const auto& [clip_index, channel_index] : channels_of_[static_cast<std::size_t>(gltf_node)]) {
    const Clip& clip = clips_[clip_index];
    const Channel& channel = clip.channels[channel_index];
    const Track& t = channel.track;
    Desc::Keys& keys = channel.path == kRotation ? bone.rotation
                       : channel.path == kScale  ? bone.scale
                                                 : bone.position;
    // A value in the description's form (engine space).
    auto add = [&](double frame, const double* v) {
      if (channel.path == kRotation) {
        AddKey(keys, frame, Engine(Normalized({v[0], v[1], v[2], v[3]})));
      } else if (channel.path == kScale) {
        AddKey(keys, frame,
               std::array<float, 3>{static_cast<float>(v[0]), static_cast<float>(v[1]),
                                    static_cast<float>(v[2])});
      } else {
        AddKey(keys, frame, Engine(Vec3{v[0], v[1], v[2]}));
      }
    };
    const double first = clip.first, last = clip.first + clip.frames;
    auto frame_of = [&](float time) { return std::min(first + FrameAt(time), last); };
    std::size_t at = 0;
    double v[4] = {0, 0, 0, 0};
    const std::size_t count = t.times.size();
    const float t0 = t.times.front(), tn = t.times.back();
    // The first key's value holds from the start of the animation; keys before time 0 give
    // way to the value at time 0.
    if (t0 > 0 || (t0 < 0 && t.interpolation != Track::kCubic)) {
      t.Sample(0, at, v);
      add(first, v);
    }
    if (t.interpolation == Track::kCubic) {
      const auto from = static_cast<std::int64_t>(std::ceil(FrameAt(std::max(t0, 0.0f))));
      // A last key before time 0 (however far) samples nothing; the clamp keeps the cast defined.
      const auto to = std::min<std::int64_t>(
          static_cast<std::int64_t>(std::floor(std::max(FrameAt(tn), -1.0))), clip.frames);
      d_.Charge("animation keys", std::max<std::int64_t>(to - from + 1, 0) + 2, kDescKeyBytes);
      at = 0;
      for (std::int64_t f = from; f <= to; ++f) {
        t.Sample(static_cast<double>(f) / kFramesPerSecond, at, v);
        add(first + static_cast<double>(f), v);
      }
    } else {
      d_.Charge("animation keys", 2 * static_cast<std::int64_t>(count) + 2, kDescKeyBytes);
      for (std::size_t k = 0; k < count; ++k) {
        const float time = t.times[k];
        if (time < 0) continue;
        // A step holds the previous key's value up to this key.
        if (t.interpolation == Track::kStep && k > 0) {
          std::copy(t.Value(k - 1), t.Value(k - 1) + t.components, v);
          add(frame_of(time), v);
        }
        std::copy(t.Value(k), t.Value(k) + t.components, v);
        add(frame_of(time), v);
      }
    }
    // The last value holds to the end of the animation.
    if (FrameAt(tn) < clip.frames) {
      std::copy(t.Value(count - 1), t.Value(count - 1) + t.components, v);
      add(last, v);
    }
  }
}

void SceneReader::Read(const std::string& root_name) {
  static const std::set<std::string> kRead = {"KHR_materials_unlit", "KHR_mesh_quantization"};
  for (const std::string& extension : model_.extensionsRequired) {
    if (kRead.count(extension) == 0) Fail("needs extension " + extension + ", which is not read");
  }
  ReadClips();
  Desc::Node root;
  const int scene = model_.defaultScene >= 0 ? model_.defaultScene : 0;
  root.name =
      model_.scenes.empty() ? "" : CutAtZero(model_.scenes[static_cast<std::size_t>(scene)].name);
  if (root.name.empty()) root.name = root_name;
  d_.nodes.push_back(std::move(root));
  if (Animated()) {
    ReadAnimatedScene();
  } else {
    ReadStaticScene();
  }
  materials_.Finish();
}

}  // namespace

double FrameAt(float seconds) {
  // Exact: a float's 24 bits times 60's four.
  const double frame = static_cast<double>(seconds) * kFramesPerSecond;
  const double whole = std::nearbyint(frame);
  if (std::fabs(whole) < 0x1p31 && static_cast<float>(whole / kFramesPerSecond) == seconds) {
    return whole;
  }
  return frame;
}

void ReadScene(const Document& doc, const std::string& root_name, const LoadContext& context,
               TModelDesc& desc) {
  SceneReader(doc, context, desc).Read(root_name);
}

}  // namespace gltf
