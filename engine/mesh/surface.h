// TSurface: the unit of geometry the renderer draws in one call. Vertex arrays are kept in the
// form OpenGL consumes: positions and normals with z negated, triangles with their corners
// reversed, 16-bit indices. Every public accessor converts to and from the engine's
// left-handed convention. reset_vbo collects which arrays changed since the last upload.
//
// Ownership: held (reference counted) by the mesh lists that contain it; a copied mesh shares
// its source's surfaces. Holds its brush. Buffer objects are released when it is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/object.h"

class TBrush;

// reset_vbo bits.
enum SurfaceArrays {
  kVboCoords = 1,
  kVboTexCoords = 2,
  kVboNormals = 4,
  kVboColors = 8,
  kVboTris = 16,
};

class TSurface : public TObject {
 public:
  TSurface();
  ~TSurface() override;

  int no_verts = 0;
  int no_tris = 0;
  std::vector<std::uint16_t> tris;
  std::vector<float> vert_coords;
  std::vector<float> vert_tex_coords0;
  std::vector<float> vert_tex_coords1;
  std::vector<float> vert_norm;
  std::vector<float> vert_col;
  std::vector<int> vert_bone1_no, vert_bone2_no, vert_bone3_no, vert_bone4_no;
  std::vector<float> vert_weight1, vert_weight2, vert_weight3, vert_weight4;
  Ref<TBrush> brush;
  unsigned vbo_id[7] = {0, 0, 0, 0, 0, 0, 0};
  int vert_array_size = 1;
  int tri_array_size = 1;
  int vmin = 1000000;
  int vmax = 0;
  int reset_vbo = -1;
  int alpha_enable = 0;
  // Vertex / triangle counts each buffer object held at its last upload, so a draw never reads
  // past a buffer that is shorter than the arrays (index 0..5 as vbo_id).
  int vbo_count[6] = {0, 0, 0, 0, 0, 0};

  int Compare(const TSurface* other) const;
  TSurface* Copy() const;
  int PaintSurface(TBrush* brush);
  int ClearSurface(int clear_verts, int clear_tris);
  int AddVertex(float x, float y, float z, float u, float v, float w);
  int AddTriangle(int v0, int v1, int v2);
  // Counts `verts` more vertices and `triangles` more triangles, sizing the arrays as that many
  // AddVertex and AddTriangle calls would; the caller writes the new entries.
  void Extend(int verts, int triangles);
  // Sizes the arrays, as AddVertex and AddTriangle would, for `verts` vertices and `triangles`
  // triangles in all, so that adding up to that many grows them no further. Counts stay.
  void Reserve(int verts, int triangles);
  int CountVertices() const;
  int CountTriangles() const;
  int VertexCoords(int vid, float x, float y, float z);
  int VertexColor(int vid, float r, float g, float b, float a);
  int VertexNormal(int vid, float nx, float ny, float nz);
  int VertexTexCoords(int vid, float u, float v, float w, int coord_set);
  float VertexX(int vid) const;
  float VertexY(int vid) const;
  float VertexZ(int vid) const;
  float VertexRed(int vid) const;
  float VertexGreen(int vid) const;
  float VertexBlue(int vid) const;
  float VertexAlpha(int vid) const;
  float VertexNX(int vid) const;
  float VertexNY(int vid) const;
  float VertexNZ(int vid) const;
  float VertexU(int vid, int coord_set) const;
  float VertexV(int vid, int coord_set) const;
  float VertexW(int vid, int coord_set) const;
  int TriangleVertex(int tri_no, int corner) const;
  int UpdateNormals();
  float TriangleNX(int tri_no) const;
  float TriangleNY(int tri_no) const;
  float TriangleNZ(int tri_no) const;
  int UpdateVBO();
  int FreeVBO();
  static int RemoveTri(TSurface* surf, int tri_no);
  static int RemoveVerts(TSurface* surf);

  // How many of count elements (vertices or triangles) an array of `per` entries each really
  // holds; loops over the stored arrays use it so a short array is never read past its end.
  static int Held(std::size_t array_size, int per, int count) {
    const std::size_t n = array_size / static_cast<std::size_t>(per);
    return count <= 0 ? 0 : n < static_cast<std::size_t>(count) ? static_cast<int>(n) : count;
  }
};
