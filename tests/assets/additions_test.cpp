// What assetgen writes for the game's additions: the level's baked light (texture coordinate
// set 1 of the level model, looking up the light ramp), the kerbs and the core's glow, the sky,
// and the sound effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "platform/pixmap.h"
#include "tests/assets/asset_files.h"
#include "tools/assetgen/asset_names.h"
#include "tools/assetgen/level_light.h"
#include "tools/assetgen/sound_effects.h"

namespace {

using namespace asset_files;
using b3d_file::MeshNode;

const MeshNode& Node(const b3d_file::Model& model, const std::string& name) {
  for (const MeshNode& mesh : model.meshes) {
    if (mesh.name == name) return mesh;
  }
  throw std::runtime_error("no mesh node " + name);
}

// The vertices a surface of a mesh node uses.
std::vector<b3d_file::Vertex> SurfaceVertices(const MeshNode& mesh, std::size_t surface) {
  std::vector<std::int32_t> ids = mesh.surfaces.at(surface).indices;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<b3d_file::Vertex> out;
  for (std::int32_t i : ids) out.push_back(mesh.vertices.at(i));
  return out;
}

double Radius(const b3d_file::Vertex& v) { return Norm(Pos(v)); }

TEST(AssetLevelLight, EveryLevelVertexLooksUpItsMaterialsRowOfTheRamp) {
  SKIP_WITHOUT_ASSETS();
  const b3d_file::Model level = b3d_file::ReadModel(Path(assetgen::kLevelModel));
  // (node, surface) -> the ramp row its material uses.
  const struct {
    const char* node;
    std::size_t surface;
    assetgen::LightRow row;
  } kSurfaces[] = {{"core", 0, assetgen::kRowCore},
                   {"walkways", 0, assetgen::kRowStone},
                   {"walkways", 1, assetgen::kRowWall},
                   {"pads", 0, assetgen::kRowStartPad},
                   {"pads", 1, assetgen::kRowCheesePad}};
  for (const auto& s : kSurfaces) {
    const MeshNode& mesh = Node(level, s.node);
    EXPECT_EQ(mesh.tc_sets, 2) << s.node;
    for (const b3d_file::Vertex& v : SurfaceVertices(mesh, s.surface)) {
      ASSERT_NEAR(v.uv1[1], assetgen::RowV(s.row), 1e-6) << s.node << " " << s.surface;
      ASSERT_GE(v.uv1[0], 0.0f);
      ASSERT_LE(v.uv1[0], 1.0f);
    }
  }
}

// The tops are about evenly bright all round the planet (the single light no longer decides:
// a fixed sun gives them shape and the edges a little shade), the walls darken from their top
// to the core.
TEST(AssetLevelLight, TopsAreEvenAndWallsDarkenTowardsTheCore) {
  SKIP_WITHOUT_ASSETS();
  const b3d_file::Model level = b3d_file::ReadModel(Path(assetgen::kLevelModel));
  const MeshNode& walkways = Node(level, "walkways");
  float lo = 1, hi = 0;
  for (const b3d_file::Vertex& v : SurfaceVertices(walkways, 0)) {
    lo = std::min(lo, v.uv1[0]);
    hi = std::max(hi, v.uv1[0]);
  }
  EXPECT_GT(lo, 0.74f);
  EXPECT_LE(hi, 1.0f);
  double top = 0, bottom = 0;
  int tops = 0, bottoms = 0;
  for (const b3d_file::Vertex& v : SurfaceVertices(walkways, 1)) {
    if (Radius(v) > 0.99) {
      top += v.uv1[0];
      ++tops;
    } else if (Radius(v) < 0.5) {
      bottom += v.uv1[0];
      ++bottoms;
    }
  }
  ASSERT_GT(tops, 100);
  ASSERT_EQ(tops, bottoms);
  EXPECT_GT(top / tops, 0.6);
  EXPECT_LT(bottom / bottoms, 0.25);
}

// The ramp: each row runs from black to its tint, rows kept apart by whole pixels.
TEST(AssetLevelLight, TheRampRunsFromBlackToEachRowsTint) {
  SKIP_WITHOUT_ASSETS();
  std::string error;
  const auto image = platform::LoadPixmap(Path(assetgen::kLightRampTexture), &error);
  ASSERT_TRUE(image) << error;
  const auto rgba = image->ToRGBA();
  ASSERT_EQ(rgba->width, assetgen::kRampWidth);
  ASSERT_EQ(rgba->height, assetgen::kLightRows * assetgen::kRampRowHeight);
  for (int row = 0; row < assetgen::kLightRows; ++row) {
    const int y = row * assetgen::kRampRowHeight + assetgen::kRampRowHeight / 2;
    const std::uint8_t* dark = rgba->Row(y);
    const std::uint8_t* full = rgba->Row(y) + 4 * (rgba->width - 1);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(dark[c], 0) << "row " << row;
      EXPECT_NEAR(full[c], 255 * assetgen::kRowTints[row][c], 1) << "row " << row;
    }
  }
}

// Kerbs straddle the walkways' edges: assetgen writes four vertices per edge point (outer top,
// inner top, lip top, lip bottom). A pick straight down through an inner one meets the walkway
// just under it; one through an outer one falls past the edge into the gap.
TEST(AssetEdges, KerbsStraddleTheWalkwayEdgesAndTheGlowWrapsTheCore) {
  SKIP_WITHOUT_ASSETS();
  const b3d_file::Model edges = b3d_file::ReadModel(Path(assetgen::kEdgesModel));
  EXPECT_EQ(edges.textures, std::vector<std::string>{assetgen::kLightRampTexture});
  const MeshNode& kerbs = Node(edges, "kerbs");
  ASSERT_EQ(kerbs.vertices.size() % 4, 0u);
  const std::vector<Triangle> level = Triangles(b3d_file::ReadModel(Path(assetgen::kLevelModel)));
  int inner_on_walkway = 0, outer_over_gap = 0, checked = 0;
  for (std::size_t i = 0; i < kerbs.vertices.size(); i += 4 * 19) {  // a sample: each pick tests every triangle
    const b3d_file::Vertex& outer = kerbs.vertices[i];
    const b3d_file::Vertex& inner = kerbs.vertices[i + 1];
    ++checked;
    EXPECT_NEAR(Radius(outer), 1.003, 1e-4);
    EXPECT_NEAR(Radius(inner), 1.003, 1e-4);
    EXPECT_LT(Radius(kerbs.vertices[i + 3]), 0.99) << "the lip runs down the wall";
    const double under_inner = PickRadius(level, Pos(inner));
    if (under_inner > 0.999 && under_inner < Radius(inner)) ++inner_on_walkway;
    if (PickRadius(level, Pos(outer)) < 0.5) ++outer_over_gap;
  }
  ASSERT_GT(checked, 50);
  EXPECT_GE(inner_on_walkway, checked * 95 / 100);
  EXPECT_GE(outer_over_gap, checked * 9 / 10);
  for (const b3d_file::Vertex& v : Node(edges, "core glow").vertices) ASSERT_NEAR(Radius(v), 0.462, 1e-4);
}

TEST(AssetSky, StarsOnTheUnitSphereFacingItsCentre) {
  SKIP_WITHOUT_ASSETS();
  const std::vector<Triangle> stars = Triangles(b3d_file::ReadModel(Path(assetgen::kSkyModel)));
  EXPECT_GE(stars.size(), 2000u);
  for (const Triangle& t : stars) {
    const V3 c = Centroid(t);
    ASSERT_NEAR(Norm(c), 1.0, 1e-3);
    ASSERT_LT(Dot(t.Normal(), c), 0) << "seen from the centre";
  }
}

// A mono 16-bit PCM WAV, as assetgen writes it: samples -1..1, and its rate.
std::vector<float> ReadWav(const std::string& path, int* rate) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto u32 = [&](std::size_t at) { return std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
  auto u16 = [&](std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); };
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return {};
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(u16(20), 1) << "PCM";
  EXPECT_EQ(u16(22), 1) << "mono";
  EXPECT_EQ(u16(34), 16) << "bits";
  *rate = static_cast<int>(u32(24));
  EXPECT_EQ(u32(40), b.size() - 44);
  std::vector<float> out;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) out.push_back(static_cast<std::int16_t>(u16(i)) / 32767.0f);
  return out;
}

TEST(AssetSounds, EachEffectIsShortPeaksAtHalfScaleAndEndsInSilence) {
  SKIP_WITHOUT_ASSETS();
  const struct {
    const char* file;
    double shortest, longest;  // seconds
  } kEffects[] = {{assetgen::kStartSound, 0.3, 1.0},
                  {assetgen::kStepSound, 0.03, 0.15},
                  {assetgen::kFallSound, 0.6, 1.5},
                  {assetgen::kWinSound, 1.0, 2.5}};
  for (const auto& e : kEffects) {
    int rate = 0;
    const std::vector<float> samples = ReadWav(Path(e.file), &rate);
    ASSERT_FALSE(samples.empty()) << e.file;
    EXPECT_EQ(rate, assetgen::kEffectRate) << e.file;
    const double seconds = double(samples.size()) / rate;
    EXPECT_GE(seconds, e.shortest) << e.file;
    EXPECT_LE(seconds, e.longest) << e.file;
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, assetgen::kEffectPeak, 0.01) << e.file;
    // No click at either end.
    EXPECT_LT(std::abs(samples.front()), 0.01) << e.file;
    EXPECT_LT(std::abs(samples.back()), 0.001) << e.file;
  }
}

}  // namespace
