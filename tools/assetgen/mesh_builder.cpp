/*
 * Geometry is collected surface by surface, then packed into one mesh. Each Surface numbers its
 * vertices from zero; WriteMeshNode joins them into one block and shifts each surface's triangle
 * indices by the place where its vertices start. Chunks nest, so the mesh opens inside its node
 * and is closed before it.
 */
#include "tools/assetgen/mesh_builder.h"

#include <stdexcept>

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

void BeginPlainNode(b3d::ChunkWriter& out, const std::string& name) {
  b3d::NodeEntry node;
  node.name = name;
  b3d::BeginNode(out, node);
}

void WriteMeshNode(b3d::ChunkWriter& out, const std::string& name, const std::vector<Surface>& surfaces) {
  b3d::VertexBlock block;
  block.flags = b3d::kVertexNormals;
  block.tc_sets = 1;
  block.tc_size = 2;
  std::vector<std::int32_t> first_vertex;
  for (const Surface& s : surfaces) {
    first_vertex.push_back(static_cast<std::int32_t>(block.positions.size() / 3));
    for (int i = 0; i < s.VertexCount(); ++i) {
      const Vec3 p = s.positions[i];
      const Vec3 n = Normalize(s.normals[i]);
      block.positions.insert(block.positions.end(), {float(p.x), float(p.y), float(p.z)});
      block.normals.insert(block.normals.end(), {float(n.x), float(n.y), float(n.z)});
      block.tex_coords.insert(block.tex_coords.end(), {float(s.uvs[2 * i]), float(s.uvs[2 * i + 1])});
    }
  }

  // Readers store triangle indices in 16 bits before cutting each surface to its own range, so
  // the whole vertex block of a mesh must stay addressable.
  if (block.positions.size() / 3 > 65536) throw std::length_error(name + ": more than 65536 vertices");

  BeginPlainNode(out, name);
  b3d::BeginMesh(out, -1);
  b3d::WriteVrts(out, block);
  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    std::vector<std::int32_t> indices = surfaces[k].indices;
    // After a first surface of 100 vertices, the second starts at 100, so its local index 7
    // becomes 107.
    for (std::int32_t& i : indices) i += first_vertex[k];
    b3d::WriteTris(out, surfaces[k].brush_id, indices);
  }
  out.End();  // MESH
  out.End();  // NODE
}

}  // namespace assetgen
