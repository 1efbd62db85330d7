// Commands of surfaces (TSurface). Each checks its receiver and forwards.
#include "engine/core/command.h"
#include "engine/engine.h"

// Free-function access to building, editing and reading a TSurface. AddVertex hands back a vertex
// index that AddTriangle, the setters and the readers take. The setters and readers pass an index
// on unchecked, because the TSurface methods do the range test: setters then change nothing and
// readers answer 0.
int AddTriangle(TSurface* surf, int v0, int v1, int v2) {
  ENGINE_REQUIRE(surf, "AddTriangle");
  // The result is the new triangle count, not an index: the first triangle returns 1 but is read
  // back as triangle 0.
  return surf->AddTriangle(v0, v1, v2);
}
int AddVertex(TSurface* surf, float x, float y, float z, float u, float v, float w) {
  ENGINE_REQUIRE(surf, "AddVertex");
  return surf->AddVertex(x, y, z, u, v, w);
}
// The two flags act separately, so clearing only the vertices keeps triangles that still name the
// old indices.
int ClearSurface(TSurface* surf, int clear_verts, int clear_tris) {
  ENGINE_REQUIRE(surf, "ClearSurface");
  return surf->ClearSurface(clear_verts, clear_tris);
}
int CountTriangles(TSurface* surf) {
  ENGINE_REQUIRE(surf, "CountTriangles");
  return surf->CountTriangles();
}
int CountVertices(TSurface* surf) {
  ENGINE_REQUIRE(surf, "CountVertices");
  return surf->CountVertices();
}
// Only surf is checked here; a null brush reaches the method, which leaves the surface's brush
// unchanged.
int PaintSurface(TSurface* surf, TBrush* brush) {
  ENGINE_REQUIRE(surf, "PaintSurface");
  return surf->PaintSurface(brush);
}
// Corners 0 to 2 follow AddTriangle's argument order, although they are stored reversed. A result
// of 0 can mean vertex 0 or a bad index.
int TriangleVertex(TSurface* surf, int tri, int corner) {
  ENGINE_REQUIRE(surf, "TriangleVertex");
  return surf->TriangleVertex(tri, corner);
}
float VertexAlpha(TSurface* surf, int vid) {
  ENGINE_REQUIRE(surf, "VertexAlpha");
  return surf->VertexAlpha(vid);
}
float VertexBlue(TSurface* surf, int vid) {
  ENGINE_REQUIRE(surf, "VertexBlue");
  return surf->VertexBlue(vid);
}
// Colours run 0 to 255 but alpha is stored unscaled: 255, 0, 0, 0.5 is kept as 1, 0, 0, 0.5.
int VertexColor(TSurface* surf, int vid, float r, float g, float b, float a) {
  ENGINE_REQUIRE(surf, "VertexColor");
  return surf->VertexColor(vid, r, g, b, a);
}
int VertexCoords(TSurface* surf, int vid, float x, float y, float z) {
  ENGINE_REQUIRE(surf, "VertexCoords");
  return surf->VertexCoords(vid, x, y, z);
}
float VertexGreen(TSurface* surf, int vid) {
  ENGINE_REQUIRE(surf, "VertexGreen");
  return surf->VertexGreen(vid);
}
int VertexNormal(TSurface* surf, int vid, float nx, float ny, float nz) {
  ENGINE_REQUIRE(surf, "VertexNormal");
  return surf->VertexNormal(vid, nx, ny, nz);
}
float VertexNX(TSurface* surf, int vid) {
  ENGINE_REQUIRE(surf, "VertexNX");
  return surf->VertexNX(vid);
}
float VertexNY(TSurface* surf, int vid) {
  ENGINE_REQUIRE(surf, "VertexNY");
  return surf->VertexNY(vid);
}
float VertexNZ(TSurface* surf, int vid) {
  ENGINE_REQUIRE(surf, "VertexNZ");
  return surf->VertexNZ(vid);
}
float VertexRed(TSurface* surf, int vid) {
  ENGINE_REQUIRE(surf, "VertexRed");
  return surf->VertexRed(vid);
}
// Sets 0 and 1 store u and v; w is dropped.
int VertexTexCoords(TSurface* surf, int vid, float u, float v, float w, int coord_set) {
  ENGINE_REQUIRE(surf, "VertexTexCoords");
  return surf->VertexTexCoords(vid, u, v, w, coord_set);
}
float VertexU(TSurface* surf, int vid, int coord_set) {
  ENGINE_REQUIRE(surf, "VertexU");
  return surf->VertexU(vid, coord_set);
}
float VertexV(TSurface* surf, int vid, int coord_set) {
  ENGINE_REQUIRE(surf, "VertexV");
  return surf->VertexV(vid, coord_set);
}
float VertexW(TSurface* surf, int vid, int coord_set) {
  ENGINE_REQUIRE(surf, "VertexW");
  return surf->VertexW(vid, coord_set);
}
float VertexX(TSurface* surf, int vid) {
  ENGINE_REQUIRE(surf, "VertexX");
  return surf->VertexX(vid);
}
float VertexY(TSurface* surf, int vid) {
  ENGINE_REQUIRE(surf, "VertexY");
  return surf->VertexY(vid);
}
// Undoes the negation made on storing: z 5 is held as -5 and read as 5.
float VertexZ(TSurface* surf, int vid) {
  ENGINE_REQUIRE(surf, "VertexZ");
  return surf->VertexZ(vid);
}
