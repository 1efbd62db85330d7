// Surfaces under construction (positions, normals, one texture-coordinate set, triangles) and
// the writer that turns a list of them into one B3D mesh node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/vec3.h"
#include "engine/model/b3d_writer.h"

namespace assetgen {

struct Surface {
  std::int32_t brush_id = -1;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<double> uvs;  // u, v per vertex
  std::vector<std::int32_t> indices;

  int AddVertex(Vec3 position, Vec3 normal, double u, double v);
  // Adds triangle (a, b, c) wound so that its front face looks towards outward. The engine's
  // public space is left-handed: (b - a) x (c - a) points to the side the triangle faces.
  void AddTriangleFacing(int a, int b, int c, Vec3 outward);
  // Two triangles (a, b, c) and (a, c, d), each facing outward.
  void AddQuadFacing(int a, int b, int c, int d, Vec3 outward);
  int VertexCount() const { return static_cast<int>(positions.size()); }
  int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

// Writes a closed NODE chunk named name holding one MESH (master brush -1) whose VRTS chunk
// concatenates the surfaces' vertices (normals and one 2D coordinate set) and one TRIS chunk per
// surface, so each surface keeps its own contiguous vertex range.
void WriteMeshNode(b3d::ChunkWriter& out, const std::string& name, const std::vector<Surface>& surfaces);

// An identity node (no translation, rotation or scale), left open for children.
void BeginPlainNode(b3d::ChunkWriter& out, const std::string& name);

}  // namespace assetgen
