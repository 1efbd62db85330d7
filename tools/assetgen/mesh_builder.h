// Surfaces under construction (positions, normals, one texture-coordinate set, triangles) and
// how a list of them becomes one mesh node of a model description, which the B3D writer writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/vec3.h"
#include "engine/model/model_desc.h"

namespace assetgen {

struct Surface {
  std::int32_t brush_id = -1;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<double> uvs;  // u, v per vertex
  // Texture coordinate set 1, u, v per vertex, or empty. The level keeps its baked light here
  // (u brightness, v the tint row of the light ramp); the game uses it only with its additions.
  std::vector<double> uvs1;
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

// Adds a mesh node named name under parent, its surfaces (normals and one coordinate set each,
// and set 1 where a surface has uvs1)
// painted with their brush_id as the material. Throws std::length_error past 65 536 vertices:
// the B3D file holds a mesh's vertices in one chunk addressed by 16-bit indices per surface.
void AddMeshNode(TModelDesc& model, int parent, const std::string& name,
                 const std::vector<Surface>& surfaces);

// A colour texture loaded mipmapped (flags 1 + 8), blend 2: it modulates the lit brush colour.
TModelDesc::Texture ModelTexture(const std::string& file);
// An opaque material with alpha blending set (blend 1) and one texture.
TModelDesc::Material ModelMaterial(const std::string& name, float red, float green, float blue,
                                   float shine, int texture);
// Writes the model as a B3D file; false when the file cannot be written.
bool SaveModel(const TModelDesc& model, const std::string& path);

// Adds an identity node (no translation, rotation or scale) for children; returns its index.
int AddPlainNode(TModelDesc& model, int parent, const std::string& name);

}  // namespace assetgen
