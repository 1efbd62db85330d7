#include "tools/assetgen/mesh_builder.h"

#include <fstream>
#include <stdexcept>

#include "engine/model/b3d_writer.h"

namespace assetgen {

int Surface::AddVertex(Vec3 position, Vec3 normal, double u, double v) {
  positions.push_back(position);
  normals.push_back(normal);
  uvs.push_back(u);
  uvs.push_back(v);
  return VertexCount() - 1;
}

void Surface::AddTriangleFacing(int a, int b, int c, Vec3 outward) {
  const Vec3 face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
  // Callers may give the corners in either order, since swapping b and c reverses the face. A zero
  // dot product, as from a triangle without area, keeps the order given.
  if (Dot(face, outward) < 0) std::swap(b, c);
  indices.insert(indices.end(), {a, b, c});
}

void Surface::AddQuadFacing(int a, int b, int c, int d, Vec3 outward) {
  // The corners must run round the quad's edge, because a-c is the diagonal both triangles share.
  AddTriangleFacing(a, b, c, outward);
  AddTriangleFacing(a, c, d, outward);
}

TModelDesc::Texture ModelTexture(const std::string& file) {
  TModelDesc::Texture t;
  t.file = file;
  t.flags = 9;
  t.blend = 2;
  return t;
}

TModelDesc::Material ModelMaterial(const std::string& name, float red, float green, float blue,
                                   float shine, int texture) {
  TModelDesc::Material m;
  m.name = name;
  m.red = red;
  m.green = green;
  m.blue = blue;
  m.shine = shine;
  m.blend = 1;
  m.no_texs = 1;
  m.textures[0] = texture;
  return m;
}

bool SaveModel(const TModelDesc& model, const std::string& path) {
  const std::vector<std::uint8_t> bytes = b3d::WriteModel(model);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

int AddPlainNode(TModelDesc& model, int parent, const std::string& name) {
  TModelDesc::Node node;
  node.name = name;
  node.parent = parent;
  model.nodes.push_back(node);
  return static_cast<int>(model.nodes.size()) - 1;
}

void AddMeshNode(TModelDesc& model, int parent, const std::string& name,
                 const std::vector<Surface>& surfaces) {
  TModelDesc::Mesh mesh;
  int vertices = 0;
  for (const Surface& s : surfaces) {
    vertices += s.VertexCount();
    TModelDesc::Surface& out = mesh.surfaces.emplace_back();
    out.material = s.brush_id;
    // The surface's own layout: z negated, each triangle's corners reversed.
    for (int i = 0; i < s.VertexCount(); ++i) {
      const Vec3 p = s.positions[i];
      const Vec3 n = Normalize(s.normals[i]);
      out.coords.insert(out.coords.end(), {float(p.x), float(p.y), -float(p.z)});
      out.normals.insert(out.normals.end(), {float(n.x), float(n.y), -float(n.z)});
      out.tex0.insert(out.tex0.end(), {float(s.uvs[2 * i]), float(s.uvs[2 * i + 1])});
      if (s.uvs1.size() == s.uvs.size()) out.tex1.insert(out.tex1.end(), {float(s.uvs1[2 * i]), float(s.uvs1[2 * i + 1])});
    }
    for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
      for (std::size_t c = 0; c < 3; ++c) {
        out.tris.push_back(static_cast<std::uint16_t>(s.indices[t + 2 - c]));
      }
    }
  }
  if (vertices > 65536) throw std::length_error(name + ": more than 65536 vertices");
  AddPlainNode(model, parent, name);
  model.nodes.back().mesh = static_cast<int>(model.meshes.size());
  model.meshes.push_back(std::move(mesh));
}

}  // namespace assetgen
