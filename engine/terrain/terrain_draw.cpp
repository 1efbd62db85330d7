// The draw of a terrain (TTerrain::Update) through the camera being rendered: the detail is
// chosen for the camera (terrain_lod.cpp), and every patch in view goes to the render device in
// one draw, with the state block, material and texture units of the entity's brush (BrushState,
// as a mesh's).
//
// Buffers: a patch drawn at a level has its vertices (positions, normals, texture coordinates)
// in buffers of their own, made when first drawn and made again after its heights change;
// smooth shading shares the vertices between triangles and takes one index buffer per level and
// stitch mask, flat shading gives each triangle its own three vertices and face normal. What a
// patch has not drawn for a while is given back, so the memory held follows the view. Without
// buffer objects the arrays are drawn from memory.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/texture.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_draw.h"
#include "engine/terrain/terrain.h"
#include "engine/terrain/terrain_grid.h"
#include "engine/terrain/terrain_patches.h"
#include "platform/device/device.h"

namespace {

// Draws after which a patch's unused buffers are given back (a few seconds of one camera).
constexpr std::uint64_t kKeepDraws = 300;
// Patches looked at for that in each draw.
constexpr int kSweepPerDraw = 32;

// One set of a patch's vertex arrays: in memory, and in buffers where the device has them.
struct PatchArrays {
  int key = -1;  // smooth: the level; flat: level * kStitchMasks + mask
  std::uint32_t edits = 0;
  std::uint64_t used = 0;
  int vertices = 0;
  gfx::Buffer position = 0, normal = 0, uv = 0;
  std::vector<float> positions, normals, uvs;

  void Release(bool buffers) {
    if (buffers && HasGlContext()) {
      gfx::DeleteBuffer(position);
      gfx::DeleteBuffer(normal);
      gfx::DeleteBuffer(uv);
    }
    *this = PatchArrays{};
  }
};

// Indices of one triangulation, in a buffer or in memory.
struct IndexArray {
  bool made = false;
  gfx::Buffer buffer = 0;
  std::vector<std::uint16_t> data;
  int count = 0;
};

}  // namespace

struct TerrainDrawCache {
  bool buffers = false;
  // Smooth shading: per patch, one set per level; flat: per patch, one set.
  std::vector<PatchArrays> smooth, flat;
  std::vector<IndexArray> indices;  // level * kStitchMasks + mask, in the device's winding
  IndexArray sequence;              // 0, 1, 2 ... for flat shading
  std::uint64_t draws = 0;
  int sweep = 0;

  void Release() {
    for (PatchArrays& a : smooth) a.Release(buffers);
    for (PatchArrays& a : flat) a.Release(buffers);
    if (buffers && HasGlContext()) {
      for (IndexArray& i : indices) gfx::DeleteBuffer(i.buffer);
      gfx::DeleteBuffer(sequence.buffer);
    }
  }
};

void TerrainDrawCacheDeleter::operator()(TerrainDrawCache* cache) const {
  cache->Release();
  delete cache;
}

namespace {

template <class T>
gfx::Buffer Upload(gfx::BufferKind kind, const std::vector<T>& data) {
  const gfx::Buffer buffer = gfx::CreateBuffer(kind);
  gfx::UploadBuffer(buffer, data.size() * sizeof(T), data.data());
  return buffer;
}

// The arrays stay in memory with buffers too, as a surface's do: the shader backend reads them
// for flat shading where its dialect has no flat varyings.
void Finish(PatchArrays& a, bool buffers) {
  a.vertices = static_cast<int>(a.positions.size() / 3);
  if (!buffers) return;
  a.position = Upload(gfx::BufferKind::kVertex, a.positions);
  a.normal = Upload(gfx::BufferKind::kVertex, a.normals);
  a.uv = Upload(gfx::BufferKind::kVertex, a.uvs);
}

void Finish(IndexArray& i, bool buffers) {
  i.made = true;
  i.count = static_cast<int>(i.data.size());
  if (buffers) i.buffer = Upload(gfx::BufferKind::kIndex, i.data);
}

// One grid vertex as the device takes it: matrix space (z negated), texture coordinates with
// v = 0 at the far edge (the height map's top row).
void PushVertex(const TTerrainGrid& grid, int x, int z, const float* normal, PatchArrays& a) {
  const float last = static_cast<float>(grid.Size() - 1);
  a.positions.insert(a.positions.end(),
                     {static_cast<float>(x), grid.Height(x, z), -static_cast<float>(z)});
  a.normals.insert(a.normals.end(), {normal[0], normal[1], -normal[2]});
  a.uvs.insert(a.uvs.end(), {x / last, 1 - z / last});
}

// The patch's vertices at a level, shared by its triangles, with the grid's smooth normals.
void MakeSmooth(TTerrainGrid& grid, int patch, int level, PatchArrays& a) {
  const int step = 1 << level, n = grid.patch_cells >> level;
  const int ox = (patch % grid.patches) * grid.patch_cells,
            oz = (patch / grid.patches) * grid.patch_cells;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      float normal[3];
      grid.Normal(ox + i * step, oz + j * step, normal[0], normal[1], normal[2]);
      PushVertex(grid, ox + i * step, oz + j * step, normal, a);
    }
  }
}

// Three vertices for each triangle of the patch at a level and stitch mask, each with its face's
// normal, in the device's winding.
void MakeFlat(TTerrainGrid& grid, int patch, int level, int mask, PatchArrays& a) {
  const int step = 1 << level, n = grid.patch_cells >> level;
  const int ox = (patch % grid.patches) * grid.patch_cells,
            oz = (patch / grid.patches) * grid.patch_cells;
  const std::vector<std::uint16_t>& tris = grid.Triangles(level, mask);
  for (std::size_t t = 0; t < tris.size(); t += 3) {
    int x[3], z[3];
    float p[3][3];
    for (int c = 0; c < 3; ++c) {
      x[c] = ox + (tris[t + c] % (n + 1)) * step;
      z[c] = oz + (tris[t + c] / (n + 1)) * step;
      p[c][0] = static_cast<float>(x[c]);
      p[c][1] = grid.Height(x[c], z[c]);
      p[c][2] = static_cast<float>(z[c]);
    }
    // (p1 - p0) x (p2 - p0) faces +y for the grid's winding (engine space).
    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    float normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]};
    const float len =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (float& v : normal) v /= len;
    // The device's winding is the engine's reversed (z is negated).
    for (int c : {0, 2, 1}) PushVertex(grid, x[c], z[c], normal, a);
  }
}

const IndexArray& SmoothIndices(TTerrainGrid& grid, TerrainDrawCache& cache, int level, int mask) {
  IndexArray& i = cache.indices[static_cast<std::size_t>(level) * kStitchMasks + mask];
  if (!i.made) {
    const std::vector<std::uint16_t>& tris = grid.Triangles(level, mask);
    i.data.reserve(tris.size());
    for (std::size_t t = 0; t < tris.size(); t += 3) {
      i.data.insert(i.data.end(), {tris[t], tris[t + 2], tris[t + 1]});
    }
    Finish(i, cache.buffers);
  }
  return i;
}

const IndexArray& Sequence(TerrainDrawCache& cache, int count) {
  IndexArray& i = cache.sequence;
  if (i.count < count) {
    if (cache.buffers && HasGlContext()) gfx::DeleteBuffer(i.buffer);
    i = IndexArray{};
    for (int k = 0; k < count; ++k) i.data.push_back(static_cast<std::uint16_t>(k));
    Finish(i, cache.buffers);
  }
  return i;
}

// The arrays of a patch at its chosen level, made (again) when missing or out of date.
const PatchArrays& ArraysFor(TTerrainGrid& grid, TerrainDrawCache& cache, bool smooth, int patch,
                             int level, int mask) {
  const std::uint32_t edits = grid.patch_edits[static_cast<std::size_t>(patch)];
  PatchArrays& a = smooth ? cache.smooth[static_cast<std::size_t>(patch) * grid.levels + level]
                          : cache.flat[static_cast<std::size_t>(patch)];
  const int key = smooth ? level : level * kStitchMasks + mask;
  if (a.key != key || a.edits != edits) {
    a.Release(cache.buffers);
    a.key = key;
    a.edits = edits;
    if (smooth) {
      MakeSmooth(grid, patch, level, a);
    } else {
      MakeFlat(grid, patch, level, mask, a);
    }
    Finish(a, cache.buffers);
  }
  a.used = cache.draws;
  return a;
}

// Gives back the arrays of a few patches that have not been drawn for kKeepDraws draws.
void SweepUnused(TTerrainGrid& grid, TerrainDrawCache& cache) {
  for (int k = 0; k < kSweepPerDraw; ++k) {
    const int patch = cache.sweep;
    cache.sweep = (cache.sweep + 1) % grid.PatchCount();
    auto stale = [&cache](PatchArrays& a) {
      if (a.key >= 0 && a.used + kKeepDraws < cache.draws) a.Release(cache.buffers);
    };
    for (int level = 0; level < grid.levels; ++level) {
      stale(cache.smooth[static_cast<std::size_t>(patch) * grid.levels + level]);
    }
    stale(cache.flat[static_cast<std::size_t>(patch)]);
  }
}

}  // namespace

int TTerrain::Update() {
  const TCamera* camera = g_world.render_camera;
  if (camera == nullptr || !gfx::IsOpen()) return 0;
  TTerrainGrid& g = *grid;
  if (!g.draw) {
    g.draw.reset(new TerrainDrawCache);
    g.draw->buffers = g_world.use_vbo == 1;
    g.draw->smooth.resize(static_cast<std::size_t>(g.PatchCount()) * g.levels);
    g.draw->flat.resize(static_cast<std::size_t>(g.PatchCount()));
    g.draw->indices.resize(static_cast<std::size_t>(g.levels) * kStitchMasks);
  }
  TerrainDrawCache& cache = *g.draw;
  ++cache.draws;

  ChooseDetailFor(*camera);

  // The brush's state, material and units, once for every patch. A terrain has no vertex
  // colours, so the effect that draws them has nothing to draw.
  static const TBrush kNoSurfaceBrush;
  const BrushDraw brushes = CollectBrushes(*this, kNoSurfaceBrush);
  gfx::MeshDraw draw;
  bool alpha_test = false;
  gfx::State state = BrushState(*this, brushes, Alpha() != 0, alpha_test, draw);
  state.bits &= ~gfx::kColorMaterial;
  gfx::SetState(state);
  draw.model = mat.Data();
  const bool buffers = cache.buffers;
  for (int p = 0; p < g.PatchCount(); ++p) {
    if (visible_[static_cast<std::size_t>(p)] == 0) continue;
    const int level = choice_.level[static_cast<std::size_t>(p)],
              mask = choice_.mask[static_cast<std::size_t>(p)];
    const PatchArrays& a = ArraysFor(g, cache, smooth != 0, p, level, mask);
    const IndexArray& i =
        smooth != 0 ? SmoothIndices(g, cache, level, mask) : Sequence(cache, a.vertices);
    draw.position = StreamOf(buffers, a.position, a.positions);
    draw.normal = StreamOf(buffers, a.normal, a.normals);
    draw.uv[0] = draw.uv[1] = StreamOf(buffers, a.uv, a.uvs);
    draw.index_buffer = buffers ? i.buffer : 0;
    draw.indices = i.data.data();
    draw.index_count = smooth != 0 ? i.count : a.vertices;
    draw.vertex_count = a.vertices;
    gfx::DrawMesh(draw);
  }
  SweepUnused(g, cache);
  return 0;
}
