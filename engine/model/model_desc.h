// TModelDesc: a loaded model as plain data, between a model reader and the one builder that
// makes entities from it (model_builder.h). Every reader (B3D, 3DS, glTF, OBJ) fills one; none of
// them makes an entity, a surface, a brush or a texture. The B3D writer writes from the same
// description (b3d_writer.h).
//
// Spaces:
// - Node transforms, key values and texture names are as a B3D file holds them: positions in
//   the engine's space (left-handed, +z forward), rotations as the quaternion (w, x, y, z) a B3D
//   NODE chunk carries, scales as factors along the node's own axes.
// - Vertex arrays and triangles are in a surface's own layout (surface.h): positions and normals
//   with z negated, triangle corners in reverse order. The builder moves them into the surfaces
//   it makes without converting them.
// - Key times are frame numbers (60 a second for files that count in seconds: docs/commands.md).
//
// Indices: a node's parent, mesh and material, a surface's material and a material's textures
// refer to entries of the same description; -1 is none. A node's parent comes before it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Pixmap;
}

struct TModelDesc {
  // A texture to load: a file looked up as LoadTexture does, or an image decoded already;
  // neither when the file was refused (there is no texture).
  struct Texture {
    std::string file;
    std::shared_ptr<platform::Pixmap> pixmap;  // when set, the texture is made from it
    int flags = 1;
    int blend = 2;
    int coords = 0;  // texture coordinate set
    float u_pos = 0, v_pos = 0;
    float u_scale = 1, v_scale = 1;
    float angle = 0;  // degrees
  };

  // A brush: the fields of TBrush, with texture slots naming textures.
  struct Material {
    std::string name;
    float red = 1, green = 1, blue = 1;  // 0..1
    float alpha = 1;
    float shine = 0;
    int blend = 0;
    int fx = 0;
    int no_texs = 0;
    std::array<int, 8> textures{-1, -1, -1, -1, -1, -1, -1, -1};
  };

  // One surface: its vertices (an array that is empty is absent: normals 0, or computed when
  // smooth_normals; colours white; coordinates 0) and triangles.
  struct Surface {
    std::vector<float> coords;   // 3 a vertex
    std::vector<float> normals;  // 3 a vertex
    std::vector<float> colors;   // 4 a vertex: r, g, b, a in 0..1
    std::vector<float> tex0, tex1;  // 2 a vertex: u, v
    std::vector<std::uint16_t> tris;  // 3 a triangle
    int material = -1;     // painted with this material's brush (its own brush stays plain)
    bool smooth_normals = false;  // normals are computed from the triangles (UpdateNormals)
    // Animated: the mesh deforms an animated copy of this surface with its bones, weighting
    // each vertex by up to four bone numbers (1-based in the mesh's bones; 0 none) and weights.
    bool animated = false;
    std::array<std::vector<int>, 4> bone_no;
    std::array<std::vector<float>, 4> weight;
    // The range of a B3D vertex store the surface was cut from (TSurface::vmin, vmax).
    int vmin = 1000000, vmax = 0;

    int Vertices() const { return static_cast<int>(coords.size() / 3); }
    int Triangles() const { return static_cast<int>(tris.size() / 3); }
  };

  struct Mesh {
    std::vector<Surface> surfaces;
    // The nodes of the mesh's bones by bone number - 1 (-1: an empty slot).
    std::vector<int> bones;
  };

  // Keys of one kind for one bone: frame numbers in ascending order (a frame may hold two keys:
  // the value up to it, then the value from it on), and values: 3 a key for positions and
  // scales, 4 (w, x, y, z) for rotations.
  struct Keys {
    std::vector<float> frames;
    std::vector<float> values;
    int Count() const { return static_cast<int>(frames.size()); }
  };

  // A named frame range of an animated mesh (sequences 1, 2 ...; sequence 0 is all frames).
  struct Sequence {
    std::string name;
    int first = 0, last = 0;
  };

  struct Node {
    enum Kind { kMesh, kBone };
    std::string name;
    Kind kind = kMesh;
    int parent = -1;
    float px = 0, py = 0, pz = 0;
    float sx = 1, sy = 1, sz = 1;
    float qw = 1, qx = 0, qy = 0, qz = 0;
    // Mesh nodes: their geometry (-1: an empty mesh standing in for a plain node) and the
    // material the entity is painted with.
    int mesh = -1;
    int material = -1;
    // Animated meshes: sequence 0 covers frames 0 .. anim_frames (-1: not animated).
    int anim_frames = -1;
    std::vector<Sequence> sequences;
    // Bones: the last frame their keys belong to, and the keys.
    int key_frames = 0;
    Keys position, rotation, scale;
  };

  std::string file;             // names the model in messages
  std::int64_t file_bytes = 0;  // what the load's budget was worked out from
  // Whether a bone's rest scale and scale keys scale it when posed (glTF); B3D bones only carry
  // them.
  bool bones_scale = false;
  std::vector<Texture> textures;
  std::vector<Material> materials;
  std::vector<Mesh> meshes;
  std::vector<Node> nodes;  // nodes[0] is the root

  // Charges count elements of `bytes` each to the load's budget (core/load_budget.h); past it
  // the load ends with a TModelError naming the file and `what` (plural: "vertices"). Called for
  // every element by readers that grow their arrays one at a time, so the name is only a view.
  void Charge(std::string_view what, std::int64_t count, std::int64_t bytes) const;
  // Ends the load with a TModelError naming the file.
  [[noreturn]] void Fail(const std::string& what) const;
};

// Bytes charged per element of the arrays loads make: a surface vertex (coordinates, normal,
// colour, two coordinate pairs), a vertex's bone numbers and weights, a triangle, a key.
constexpr std::int64_t kDescVertexBytes = 14 * sizeof(float);
constexpr std::int64_t kDescWeightBytes = 4 * sizeof(int) + 4 * sizeof(float);
constexpr std::int64_t kDescTriangleBytes = 3 * sizeof(std::uint16_t);
constexpr std::int64_t kDescKeyBytes = 5 * sizeof(float);
