// TTerrain: creation from a grid size or a height map image, copies, heights and the detail
// settings. The draw is in terrain_draw.cpp, the per-camera choice of detail in terrain_lod.cpp.
#include "engine/terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/mesh/brush.h"
#include "engine/render/mesh_draw.h"
#include "engine/terrain/terrain_grid.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/pixmap.h"

namespace {

// The grid size for a request: the next 2^k + 1 at or above it, within the limits.
int TerrainSizeFor(int wanted) {
  int size = TTerrainGrid::kMinSize;
  while (size < wanted && size < TTerrainGrid::kMaxSize) size = 2 * size - 1;
  return size;
}

// A height map's pixels sampled bilinearly onto a size x size grid: the image's corners on the
// grid's, its top row at z = size - 1. level(x, y) is pixel (x, y)'s height, 0..1.
template <class Level>
std::vector<float> SampleOntoGrid(int w, int h, Level level, int size) {
  std::vector<float> heights(static_cast<std::size_t>(size) * size);
  const float sx = static_cast<float>(w - 1) / (size - 1),
              sy = static_cast<float>(h - 1) / (size - 1);
  for (int z = 0; z < size; ++z) {
    const float fy = (size - 1 - z) * sy;
    const int y0 = std::min(static_cast<int>(fy), h - 1), y1 = std::min(y0 + 1, h - 1);
    const float wy = fy - y0;
    for (int x = 0; x < size; ++x) {
      const float fx = x * sx;
      const int x0 = std::min(static_cast<int>(fx), w - 1), x1 = std::min(x0 + 1, w - 1);
      const float wx = fx - x0;
      const float top = level(x0, y0) + (level(x1, y0) - level(x0, y0)) * wx;
      const float bottom = level(x0, y1) + (level(x1, y1) - level(x0, y1)) * wx;
      heights[static_cast<std::size_t>(z) * size + x] = top + (bottom - top) * wy;
    }
  }
  return heights;
}

// A height map's heights on a grid of its size (TerrainSizeFor its larger side); false with the
// reason in error. A PNG of 16-bit samples gives 65 536 levels (its grey, or a colour
// image's red); any other image the mean of red, green and blue, 766 levels.
bool HeightsFromFile(const std::string& file, int& size, std::vector<float>& heights,
                     std::string& error) {
  // The largest grid's worth of pixels: a larger image would only be sampled down.
  constexpr std::int64_t kMaxPixels = std::int64_t{TTerrainGrid::kMaxSize} * TTerrainGrid::kMaxSize;
  std::string why;
  const std::optional<std::vector<std::uint8_t>> bytes =
      platform::ReadFileBytes(file, platform::kMaxImageFileBytes, &why);
  if (!bytes) {
    error = "cannot read image: " + why;
    return false;
  }
  if (platform::IsPng16(bytes->data(), bytes->size())) {
    const std::shared_ptr<platform::Channel16> image =
        platform::DecodePng16(bytes->data(), bytes->size(), &error, kMaxPixels);
    if (!image) return false;
    const std::uint16_t* samples = image->samples.data();
    const int w = image->width;
    size = TerrainSizeFor(std::max(w, image->height));
    heights = SampleOntoGrid(
        w, image->height,
        [samples, w](int x, int y) {
          return samples[static_cast<std::size_t>(y) * w + x] / 65535.0f;
        },
        size);
    return true;
  }
  const std::shared_ptr<platform::Pixmap> image =
      platform::DecodePixmap(bytes->data(), bytes->size(), &error, kMaxPixels);
  const std::shared_ptr<platform::Pixmap> rgba = image ? image->ToRGBA() : nullptr;
  if (!rgba) {
    if (error.empty()) error = "out of memory";
    return false;
  }
  size = TerrainSizeFor(std::max(rgba->width, rgba->height));
  heights = SampleOntoGrid(
      rgba->width, rgba->height,
      [&rgba](int x, int y) {
        const std::uint8_t* p = rgba->Row(y) + 4 * x;
        return (p[0] + p[1] + p[2]) / (3.0f * 255.0f);
      },
      size);
  return true;
}

}  // namespace

TTerrain::TTerrain() = default;
TTerrain::~TTerrain() = default;

TTerrain* TTerrain::CreateTerrain(int grid_size, TEntity* parent_entity) {
  const int size = TerrainSizeFor(grid_size);
  if (size != grid_size) {
    platform::DebugLogOnce("CreateTerrain: grid size " + std::to_string(grid_size) +
                           " is not 2^k + 1 between 3 and 4097; made " + std::to_string(size));
  }
  auto* terrain = new TTerrain;
  terrain->class_name = "Terrain";
  terrain->grid = new TTerrainGrid(size);
  terrain->AddToWorld(parent_entity);
  return terrain;
}

TTerrain* TTerrain::LoadTerrain(const std::string& file, TEntity* parent_entity) {
  int size = 0;
  std::vector<float> heights;
  std::string error;
  if (!HeightsFromFile(file, size, heights, error)) {
    platform::DebugLog("LoadTerrain: no terrain from " + file + " (" + error + ")");
    return nullptr;
  }
  TTerrain* terrain = CreateTerrain(size, parent_entity);
  terrain->grid->SetHeights(heights);
  terrain->MarkGeometryChanged();
  return terrain;
}

TEntity* TTerrain::NewCopy() const { return new TTerrain; }

void TTerrain::FinishCopy(TEntity* entity_copy, TEntity* parent_entity, CopiedBones) const {
  auto* copy = static_cast<TTerrain*>(entity_copy);
  CopyEntityBase(copy, parent_entity);
  CopyEntityFields(copy);
  copy->auto_fade = auto_fade;
  copy->fade_near = fade_near;
  copy->fade_far = fade_far;
  copy->brush = brush;  // shared, as a mesh's copies share theirs
  copy->grid = grid;
  copy->pixel_error = pixel_error;
  copy->triangle_budget = triangle_budget;
  copy->smooth = smooth;
}

void TTerrain::MeasureBounds() {
  const float far_side = static_cast<float>(grid->Size() - 1);
  min_x = 0;
  max_x = far_side;
  min_z = 0;
  max_z = far_side;
  min_y = grid->Low();
  max_y = grid->High();
}

int TTerrain::Alpha() {
  // No surfaces: the entity's brush and its fade decide.
  return BrushIsTransparent(*brush) || fade_alpha != 0 ? 1 : 0;
}

int TTerrain::TerrainSize() const { return grid->Size(); }

float TTerrain::TerrainHeight(int grid_x, int grid_z) const {
  const int size = grid->Size();
  if (grid_x < 0 || grid_z < 0 || grid_x >= size || grid_z >= size) return 0;
  return grid->Height(grid_x, grid_z);
}

int TTerrain::SetTerrainHeight(int grid_x, int grid_z, float height) {
  const int size = grid->Size();
  if (grid_x < 0 || grid_z < 0 || grid_x >= size || grid_z >= size) {
    platform::DebugLogOnce("SetTerrainHeight: grid point (" + std::to_string(grid_x) + ", " +
                           std::to_string(grid_z) + ") is outside the terrain's 0.." +
                           std::to_string(size - 1) + "; nothing changed");
    return 0;
  }
  if (!std::isfinite(height)) {
    platform::DebugLogOnce("SetTerrainHeight: the height is not a number; nothing changed");
    return 0;
  }
  grid->SetHeight(grid_x, grid_z, std::clamp(height, 0.0f, 1.0f));
  MarkGeometryChanged();
  return 0;
}

float TTerrain::TerrainY(float x, float y, float z) {
  // The point in the terrain's space, straight down (or up) its y axis onto the full-detail
  // surface, and back to the world. Outside the grid, the nearest edge's height holds.
  TransformPoint(x, y, z, nullptr, this);
  const float last = static_cast<float>(grid->Size() - 1);
  const float lx = std::isfinite(x) ? std::clamp(x, 0.0f, last) : 0.0f;
  const float lz = std::isfinite(z) ? std::clamp(z, 0.0f, last) : 0.0f;
  const int cx = std::min(static_cast<int>(lx), grid->Size() - 2);
  const int cz = std::min(static_cast<int>(lz), grid->Size() - 2);
  float wx = lx,
        wy = CellHeight(grid->Height(cx, cz), grid->Height(cx + 1, cz), grid->Height(cx, cz + 1),
                        grid->Height(cx + 1, cz + 1), ((cx + cz) & 1) == 0, lx - cx, lz - cz),
        wz = lz;
  TransformPoint(wx, wy, wz, this, nullptr);
  return wy;
}

int TTerrain::TerrainDetail(float error, int budget) {
  if (!(error > 0) || !std::isfinite(error) || budget < 0) {
    platform::DebugLogOnce(
        "TerrainDetail: a pixel error must be above 0 and a triangle budget "
        "0 (none) or more; nothing changed");
    return 0;
  }
  pixel_error = error;
  triangle_budget = budget;
  return 0;
}

int TTerrain::TerrainShading(int smooth_shading) {
  smooth = smooth_shading != 0 ? 1 : 0;
  return 0;
}

int TTerrain::TerrainTriangles() const { return drawn_triangles; }

float TTerrain::TerrainError() const { return drawn_error; }
