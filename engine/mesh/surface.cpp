// TSurface: growable vertex and triangle arrays in OpenGL-ready form, their public accessors,
// and the upload of changed arrays to buffer objects.
//
// Index checking: every per-vertex and per-triangle operation ignores an index outside
// 0 .. count - 1 (setters change nothing, readers answer 0). Readers also check the array
// itself, since an animated partner surface holds coordinates only.
#include "engine/mesh/surface.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/texture.h"
#include "platform/device/device.h"

namespace {

// Entry k of vertex vid in an array of `per` floats per vertex, or nullptr when the array
// does not hold it.
template <class Vec>
auto* Slot(Vec& array, int vid, int per, int k) {
  const std::size_t i = static_cast<std::size_t>(vid) * per + k;
  return i < array.size() ? &array[i] : nullptr;
}

float Read(const std::vector<float>& array, int vid, int per, int k) {
  const float* p = Slot(array, vid, per, k);
  return p ? *p : 0.0f;
}

int GrownSize(int size, int needed) {
  while (size <= needed) size *= 2;
  return size;
}

}  // namespace

TSurface::TSurface() : brush(new TBrush) {}

TSurface::~TSurface() { FreeVBO(); }

int TSurface::Compare(const TSurface* other) const {
  if (other == nullptr) return 0;
  if (alpha_enable > other->alpha_enable) return 1;
  if (alpha_enable < other->alpha_enable) return -1;
  return 0;
}

TSurface* TSurface::Copy() const {
  auto* s = new TSurface;
  s->no_verts = no_verts;
  s->no_tris = no_tris;
  s->tris = tris;
  s->vert_coords = vert_coords;
  s->vert_tex_coords0 = vert_tex_coords0;
  s->vert_tex_coords1 = vert_tex_coords1;
  s->vert_norm = vert_norm;
  s->vert_col = vert_col;
  s->vert_bone1_no = vert_bone1_no;
  s->vert_bone2_no = vert_bone2_no;
  s->vert_bone3_no = vert_bone3_no;
  s->vert_bone4_no = vert_bone4_no;
  s->vert_weight1 = vert_weight1;
  s->vert_weight2 = vert_weight2;
  s->vert_weight3 = vert_weight3;
  s->vert_weight4 = vert_weight4;
  s->vert_array_size = vert_array_size;
  s->tri_array_size = tri_array_size;
  s->vmin = vmin;
  s->vmax = vmax;
  if (brush) s->brush = brush->Copy();
  return s;
}

int TSurface::PaintSurface(TBrush* source) {
  if (source == nullptr) return 0;
  if (!brush) brush = new TBrush;
  brush->TakeSettings(*source);
  return 0;
}

int TSurface::ClearSurface(int clear_verts, int clear_tris) {
  if (clear_verts != 0) {
    no_verts = 0;
    vert_coords.clear();
    vert_tex_coords0.clear();
    vert_tex_coords1.clear();
    vert_norm.clear();
    vert_col.clear();
    vert_array_size = 1;
  }
  if (clear_tris != 0) {
    no_tris = 0;
    tris.clear();
    tri_array_size = 1;
  }
  reset_vbo = -1;
  return 0;
}

int TSurface::AddVertex(float x, float y, float z, float u, float v, float /*w*/) {
  Extend(1, 0);
  const int i = no_verts - 1;
  float* c = &vert_coords[i * 3];
  c[0] = x;
  c[1] = y;
  c[2] = -z;
  vert_tex_coords0[i * 2] = u;
  vert_tex_coords0[i * 2 + 1] = v;
  std::fill_n(&vert_col[i * 4], 4, 1.0f);
  return i;
}

int TSurface::AddTriangle(int v0, int v1, int v2) {
  Extend(0, 1);
  const int t = no_tris - 1;
  // Stored corners reversed; an index keeps its low 16 bits.
  tris[t * 3] = static_cast<std::uint16_t>(v2);
  tris[t * 3 + 1] = static_cast<std::uint16_t>(v1);
  tris[t * 3 + 2] = static_cast<std::uint16_t>(v0);
  reset_vbo |= kVboCoords | kVboTexCoords | kVboTris;
  return no_tris;
}

void TSurface::Extend(int verts, int triangles) {
  if (verts > 0) no_verts += verts;
  if (triangles > 0) no_tris += triangles;
  Reserve(verts > 0 ? no_verts : 0, triangles > 0 ? no_tris : 0);
}

void TSurface::Reserve(int verts, int triangles) {
  // The arrays can be shorter than vert_array_size says (emptied by ClearSurface, or filled
  // by a loader), so the sizes are checked as well as the capacity.
  if (verts > 0) {
    const std::size_t nv = verts;
    if (verts >= vert_array_size || vert_coords.size() < nv * 3 || vert_norm.size() < nv * 3 ||
        vert_tex_coords0.size() < nv * 2 || vert_tex_coords1.size() < nv * 2 ||
        vert_col.size() < nv * 4) {
      vert_array_size = GrownSize(vert_array_size, verts);
      const std::size_t n = vert_array_size;
      vert_coords.resize(n * 3);
      vert_norm.resize(n * 3);
      vert_tex_coords0.resize(n * 2);
      vert_tex_coords1.resize(n * 2);
      vert_col.resize(n * 4);
    }
  }
  if (triangles > 0 &&
      (triangles >= tri_array_size || tris.size() < static_cast<std::size_t>(triangles) * 3)) {
    tri_array_size = GrownSize(tri_array_size, triangles);
    tris.resize(static_cast<std::size_t>(tri_array_size) * 3);
  }
}

int TSurface::CountVertices() const { return no_verts; }
int TSurface::CountTriangles() const { return no_tris; }

int TSurface::VertexCoords(int vid, float x, float y, float z) {
  if (vid < 0 || vid >= no_verts) return 0;
  float* c = Slot(vert_coords, vid, 3, 2);
  if (c == nullptr) return 0;
  c[-2] = x;
  c[-1] = y;
  c[0] = -z;
  reset_vbo |= kVboCoords;
  return 0;
}

int TSurface::VertexColor(int vid, float r, float g, float b, float a) {
  if (vid < 0 || vid >= no_verts) return 0;
  float* c = Slot(vert_col, vid, 4, 3);
  if (c == nullptr) return 0;
  c[-3] = r / 255.0f;
  c[-2] = g / 255.0f;
  c[-1] = b / 255.0f;
  c[0] = a;
  reset_vbo |= kVboColors;
  return 0;
}

int TSurface::VertexNormal(int vid, float nx, float ny, float nz) {
  if (vid < 0 || vid >= no_verts) return 0;
  float* n = Slot(vert_norm, vid, 3, 2);
  if (n == nullptr) return 0;
  n[-2] = nx;
  n[-1] = ny;
  n[0] = -nz;
  reset_vbo |= kVboNormals;
  return 0;
}

int TSurface::VertexTexCoords(int vid, float u, float v, float /*w*/, int coord_set) {
  if (vid < 0 || vid >= no_verts) return 0;
  std::vector<float>* set = coord_set == 0 ? &vert_tex_coords0
                            : coord_set == 1 ? &vert_tex_coords1
                                             : nullptr;
  if (set != nullptr) {
    float* t = Slot(*set, vid, 2, 1);
    if (t == nullptr) return 0;
    t[-1] = u;
    t[0] = v;
  }
  // Marked even for a set that stores nothing.
  reset_vbo |= kVboTexCoords;
  return 0;
}

float TSurface::VertexX(int vid) const {
  return vid < 0 || vid >= no_verts ? 0.0f : Read(vert_coords, vid, 3, 0);
}
float TSurface::VertexY(int vid) const {
  return vid < 0 || vid >= no_verts ? 0.0f : Read(vert_coords, vid, 3, 1);
}
float TSurface::VertexZ(int vid) const {
  return vid < 0 || vid >= no_verts ? 0.0f : -Read(vert_coords, vid, 3, 2);
}
float TSurface::VertexRed(int vid) const {
  return vid < 0 || vid >= no_verts ? 0.0f : Read(vert_col, vid, 4, 0) * 255.0f;
}
float TSurface::VertexGreen(int vid) const {
  return vid < 0 || vid >= no_verts ? 0.0f : Read(vert_col, vid, 4, 1) * 255.0f;
}
float TSurface::VertexBlue(int vid) const {
  return vid < 0 || vid >= no_verts ? 0.0f : Read(vert_col, vid, 4, 2) * 255.0f;
}
float TSurface::VertexAlpha(int vid) const {
  return vid < 0 || vid >= no_verts ? 0.0f : Read(vert_col, vid, 4, 3);
}
float TSurface::VertexNX(int vid) const {
  return vid < 0 || vid >= no_verts ? 0.0f : Read(vert_norm, vid, 3, 0);
}
float TSurface::VertexNY(int vid) const {
  return vid < 0 || vid >= no_verts ? 0.0f : Read(vert_norm, vid, 3, 1);
}
float TSurface::VertexNZ(int vid) const {
  return vid < 0 || vid >= no_verts ? 0.0f : -Read(vert_norm, vid, 3, 2);
}

float TSurface::VertexU(int vid, int coord_set) const {
  if (vid < 0 || vid >= no_verts) return 0.0f;
  if (coord_set == 0) return Read(vert_tex_coords0, vid, 2, 0);
  if (coord_set == 1) return Read(vert_tex_coords1, vid, 2, 0);
  return 0.0f;
}

float TSurface::VertexV(int vid, int coord_set) const {
  if (vid < 0 || vid >= no_verts) return 0.0f;
  if (coord_set == 0) return Read(vert_tex_coords0, vid, 2, 1);
  if (coord_set == 1) return Read(vert_tex_coords1, vid, 2, 1);
  return 0.0f;
}

float TSurface::VertexW(int /*vid*/, int /*coord_set*/) const { return 0.0f; }

int TSurface::TriangleVertex(int tri_no, int corner) const {
  if (tri_no < 0 || tri_no >= no_tris || corner < 0 || corner > 2) return 0;
  const std::size_t i = static_cast<std::size_t>(tri_no) * 3 + (2 - corner);
  return i < tris.size() ? tris[i] : 0;
}

int TSurface::UpdateNormals() { return 0; }

namespace {

// Public positions of the three corners of triangle t, or false when the triangle or one of
// its corners does not exist.
bool TriangleCorners(const TSurface& s, int t, float p[3][3]) {
  if (t < 0 || t >= s.no_tris) return false;
  for (int corner = 0; corner < 3; ++corner) {
    const int v = s.TriangleVertex(t, corner);
    if (v >= s.no_verts || static_cast<std::size_t>(v) * 3 + 2 >= s.vert_coords.size()) {
      return false;
    }
    p[corner][0] = s.VertexX(v);
    p[corner][1] = s.VertexY(v);
    p[corner][2] = s.VertexZ(v);
  }
  return true;
}

// Component axis (0, 1, 2) of (p1 - p0) x (p2 - p1), public space, not normalised.
float FaceNormal(const TSurface& s, int t, int axis) {
  float p[3][3];
  if (!TriangleCorners(s, t, p)) return 0.0f;
  float d[3], e[3];
  for (int k = 0; k < 3; ++k) {
    d[k] = p[1][k] - p[0][k];
    e[k] = p[2][k] - p[1][k];
  }
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  return d[a] * e[b] - d[b] * e[a];
}

}  // namespace

float TSurface::TriangleNX(int tri_no) const { return FaceNormal(*this, tri_no, 0); }
float TSurface::TriangleNY(int tri_no) const { return FaceNormal(*this, tri_no, 1); }
float TSurface::TriangleNZ(int tri_no) const { return FaceNormal(*this, tri_no, 2); }

int TSurface::UpdateVBO() {
  if (!HasGlContext() || !gfx::GetCaps().buffers) return 0;
  int bits = reset_vbo;
  if (vbo_id[0] == 0) {
    for (int i = 0; i < 6; ++i) {
      vbo_id[i] = gfx::CreateBuffer(i == 5 ? gfx::BufferKind::kIndex : gfx::BufferKind::kVertex);
    }
    bits = -1;
  }
  if (bits == -1) bits = 31;

  struct Upload {
    int bit;
    int buffer;
    const void* data;
    std::size_t size;
    int per;
    int count;
    std::size_t elem;
  };
  const Upload uploads[6] = {
      {kVboCoords, 0, vert_coords.data(), vert_coords.size(), 3, no_verts, sizeof(float)},
      {kVboTexCoords, 1, vert_tex_coords0.data(), vert_tex_coords0.size(), 2, no_verts, sizeof(float)},
      {kVboTexCoords, 2, vert_tex_coords1.data(), vert_tex_coords1.size(), 2, no_verts, sizeof(float)},
      {kVboNormals, 3, vert_norm.data(), vert_norm.size(), 3, no_verts, sizeof(float)},
      {kVboColors, 4, vert_col.data(), vert_col.size(), 4, no_verts, sizeof(float)},
      {kVboTris, 5, tris.data(), tris.size(), 3, no_tris, sizeof(std::uint16_t)},
  };
  for (const Upload& u : uploads) {
    // An array is sent when its bit is set, and also when the buffer no longer holds as many
    // vertices (triangles) as the surface has: AddTriangle marks only some arrays, and a
    // draw must never read past a buffer's end. An array shorter than the count (a partner
    // surface holding coordinates only) sends what it holds.
    const int held = Held(u.size, u.per, u.count);
    if ((bits & u.bit) == 0 && held == vbo_count[u.buffer]) continue;
    gfx::UploadBuffer(vbo_id[u.buffer], static_cast<std::size_t>(held) * u.per * u.elem,
                      held > 0 ? u.data : nullptr);
    vbo_count[u.buffer] = held;
  }
  reset_vbo = 0;
  return 0;
}

int TSurface::FreeVBO() {
  if (vbo_id[0] == 0) return 0;
  if (HasGlContext()) {
    for (int i = 0; i < 6; ++i) gfx::DeleteBuffer(vbo_id[i]);
  }
  // The deleted names are forgotten: the device may hand them to another surface, and two
  // surfaces must never share a buffer. The next upload makes new ones and sends everything.
  std::fill_n(vbo_id, 6, 0u);
  std::fill_n(vbo_count, 6, 0);
  reset_vbo = -1;
  return 0;
}

int TSurface::RemoveTri(TSurface* surf, int tri_no) {
  if (surf == nullptr || tri_no < 0 || tri_no >= surf->no_tris) return 0;
  std::vector<int> corners;
  corners.reserve(static_cast<std::size_t>(surf->no_tris) * 3);
  for (int t = 0; t < surf->no_tris; ++t) {
    for (int c = 0; c < 3; ++c) corners.push_back(surf->TriangleVertex(t, c));
  }
  const int count = surf->no_tris;
  surf->ClearSurface(0, 1);
  for (int t = 0; t < count; ++t) {
    if (t != tri_no) surf->AddTriangle(corners[t * 3], corners[t * 3 + 1], corners[t * 3 + 2]);
  }
  return 0;
}

int TSurface::RemoveVerts(TSurface* surf) {
  if (surf == nullptr) return 0;
  struct Vertex {
    float x, y, z, nx, ny, nz, r, g, b, u0, v0, u1, v1;
  };
  const int nv = surf->no_verts;
  std::vector<char> used(static_cast<std::size_t>(std::max(nv, 0)), 0);
  std::vector<int> corners;
  corners.reserve(static_cast<std::size_t>(surf->no_tris) * 3);
  for (int t = 0; t < surf->no_tris; ++t) {
    const int a = surf->TriangleVertex(t, 0), b = surf->TriangleVertex(t, 1),
              c = surf->TriangleVertex(t, 2);
    // A triangle naming a vertex the surface no longer has cannot be remapped; it goes.
    if (a >= nv || b >= nv || c >= nv) continue;
    corners.insert(corners.end(), {a, b, c});
    used[a] = used[b] = used[c] = 1;
  }
  std::vector<Vertex> verts(used.size());
  for (int i = 0; i < nv; ++i) {
    verts[i] = {surf->VertexX(i),     surf->VertexY(i),     surf->VertexZ(i),
                surf->VertexNX(i),    surf->VertexNY(i),    surf->VertexNZ(i),
                surf->VertexRed(i),   surf->VertexGreen(i), surf->VertexBlue(i),
                surf->VertexU(i, 0),  surf->VertexV(i, 0),  surf->VertexU(i, 1),
                surf->VertexV(i, 1)};
  }
  surf->ClearSurface(1, 1);
  std::vector<int> remap(used.size(), 0);
  for (int i = 0; i < nv; ++i) {
    if (!used[i]) continue;
    const Vertex& v = verts[i];
    const int n = surf->AddVertex(v.x, v.y, v.z, 0, 0, 0);
    surf->VertexNormal(n, v.nx, v.ny, v.nz);
    surf->VertexColor(n, v.r, v.g, v.b, 1.0f);
    surf->VertexTexCoords(n, v.u0, v.v0, 0, 0);
    surf->VertexTexCoords(n, v.u1, v.v1, 0, 1);
    remap[i] = n;
  }
  for (std::size_t k = 0; k + 2 < corners.size(); k += 3) {
    surf->AddTriangle(remap[corners[k]], remap[corners[k + 1]], remap[corners[k + 2]]);
  }
  return 0;
}
