// The generated models: structure, winding, the level's playability (the route stays on
// walkways, edges drop to the core), the cheese as a closed solid, and an independent reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <cstring>

#include "engine/engine.h"
#include "tests/assets/asset_files.h"

namespace {

using namespace asset_files;

constexpr double kPlanetRadius = 1.5;

std::vector<V3> ReadRoute() {
  std::ifstream file(Path("level_route.txt"));
  std::vector<V3> route;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    V3 p;
    in >> p[0] >> p[1] >> p[2];
    route.push_back(p);
  }
  return route;
}

// The game turns the level template pitch 180: world (x, y, z) is template (x, -y, -z).
V3 WorldToTemplate(V3 w) { return {w[0], -w[1], -w[2]}; }

double Angle(V3 a, V3 b) { return std::atan2(Norm(Cross(a, b)), Dot(a, b)); }

V3 Slerp(V3 a, V3 b, double t) {
  const double w = Angle(a, b);
  return Unit({a[0] * std::sin((1 - t) * w) + b[0] * std::sin(t * w), a[1] * std::sin((1 - t) * w) + b[1] * std::sin(t * w),
               a[2] * std::sin((1 - t) * w) + b[2] * std::sin(t * w)});
}

// Every directed edge, by welded corner positions, must be matched by exactly one reverse edge:
// the triangles then close a surface with consistent winding.
void ExpectClosed(const std::vector<Triangle>& tris) {
  auto key = [](V3 p) {
    return std::array<long, 3>{std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4)};
  };
  std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> edges;
  for (const Triangle& t : tris) {
    const V3 c[3] = {t.a, t.b, t.c};
    for (int k = 0; k < 3; ++k) ++edges[{key(c[k]), key(c[(k + 1) % 3])}];
  }
  int open = 0;
  for (const auto& [edge, count] : edges) {
    const auto reverse = edges.find({edge.second, edge.first});
    if (count != 1 || reverse == edges.end() || reverse->second != 1) ++open;
  }
  EXPECT_EQ(open, 0) << "edges without exactly one partner, of " << edges.size();
}

class LevelModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (Dir().empty()) return;
    model_ = new b3d_file::Model(b3d_file::ReadModel(Path("testextrudedplanet.b3d")));
    tris_ = new std::vector<Triangle>(Triangles(*model_));
  }
  static void TearDownTestSuite() {
    delete model_;
    delete tris_;
    model_ = nullptr;
    tris_ = nullptr;
  }
  void SetUp() override { SKIP_WITHOUT_ASSETS(); }

  static std::vector<Triangle> Of(const std::string& node) {
    std::vector<Triangle> out;
    for (const Triangle& t : *tris_) {
      if (t.node == node) out.push_back(t);
    }
    return out;
  }

  static b3d_file::Model* model_;
  static std::vector<Triangle>* tris_;
};
b3d_file::Model* LevelModel::model_ = nullptr;
std::vector<Triangle>* LevelModel::tris_ = nullptr;

TEST_F(LevelModel, NodeTreeBrushesAndTextures) {
  EXPECT_EQ(model_->version, 1);
  EXPECT_EQ(model_->root_name, "level");
  EXPECT_EQ(model_->child_names, (std::vector<std::string>{"core", "walkways", "pads"}));
  ASSERT_GE(model_->brushes.size(), 4u);
  bool png = false, jpg = false;
  for (const std::string& t : model_->textures) {
    png = png || t.find(".png") != std::string::npos;
    jpg = jpg || t.find(".jpg") != std::string::npos;
  }
  EXPECT_TRUE(png && jpg);
  std::set<int> brushes_used;
  for (const b3d_file::MeshNode& mesh : model_->meshes) {
    EXPECT_EQ(mesh.flags & 1, 1) << mesh.name << " has no normals";
    EXPECT_LE(mesh.vertices.size(), 65536u);
    for (const b3d_file::Vertex& v : mesh.vertices) {
      ASSERT_NEAR(Norm({v.normal[0], v.normal[1], v.normal[2]}), 1.0, 1e-3) << mesh.name;
    }
    for (const b3d_file::Triangles& s : mesh.surfaces) {
      ASSERT_GE(s.brush, 0);
      ASSERT_LT(s.brush, int(model_->brushes.size()));
      brushes_used.insert(s.brush);
      for (int id : model_->brushes[s.brush].textures) EXPECT_LT(id, int(model_->textures.size()));
    }
  }
  EXPECT_GE(brushes_used.size(), 4u) << "surfaces should show several materials";
  for (const std::vector<float>& t : model_->node_transforms) {
    EXPECT_EQ(t, (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 0, 0, 0})) << "nodes sit at the origin";
  }
}

// Tops, pads and core face away from the centre; walls stand radially and face the gap beside
// them: a pick just outside a wall falls to the core, just inside it lands on the walkway. (Tiny
// wall pieces at kinks of the outline may see walkway on both sides, so a few are let off.)
TEST_F(LevelModel, TrianglesFaceOutwards) {
  int walls = 0, sampled = 0, wrong = 0;
  for (const Triangle& t : *tris_) {
    const V3 n = Unit(t.Normal()), c = Centroid(t);
    const double radial = Dot(n, Unit(c));
    if (std::abs(radial) > 0.2) {
      ASSERT_GT(radial, 0) << t.node << " triangle faces inwards";
      continue;
    }
    if (t.node != "walkways" || walls++ % 9 != 0) continue;
    ++sampled;
    const double outside = PickRadius(*tris_, {c[0] + 0.01 * n[0], c[1] + 0.01 * n[1], c[2] + 0.01 * n[2]});
    const double inside = PickRadius(*tris_, {c[0] - 0.01 * n[0], c[1] - 0.01 * n[1], c[2] - 0.01 * n[2]});
    wrong += !(outside < 0.75 && inside > 0.99);
  }
  EXPECT_GT(sampled, 100);
  EXPECT_LE(wrong, sampled / 50) << "of " << sampled << " walls sampled";
}

TEST_F(LevelModel, CoreIsClosedAndDeepInside) {
  const std::vector<Triangle> core = Of("core");
  ASSERT_FALSE(core.empty());
  ExpectClosed(core);
  for (const Triangle& t : core) EXPECT_LE(Norm(t.a), 0.5);
}

// A pick from any direction lands either on a walkway top (radius 1, or a pad just above it) or
// on the core; nothing in between is ever picked and no ray slips through.
TEST_F(LevelModel, EveryPickLandsOnAWalkwayOrTheCore) {
  const int n = 500;
  int on_walkway = 0;
  for (int i = 0; i < n; ++i) {
    const double z = 1 - 2 * (i + 0.5) / n, r = std::sqrt(1 - z * z), phi = i * 2.399963229728653;
    const double hit = PickRadius(*tris_, {r * std::cos(phi), r * std::sin(phi), z});
    ASSERT_GT(hit, 0) << "pick " << i << " hit nothing";
    EXPECT_TRUE(hit <= 0.5 || (hit >= 0.99 && hit <= 1.05)) << "pick " << i << " stopped at radius " << hit;
    on_walkway += hit > 0.99;
  }
  EXPECT_GT(on_walkway, n / 3);
  EXPECT_LT(on_walkway, n * 9 / 10) << "the level needs gaps";
}

TEST_F(LevelModel, PadsUnderTheDropPointAndTheCheese) {
  EXPECT_NEAR(PickRadius(*tris_, WorldToTemplate({0, 0, 1})), 1.03, 0.005);
  EXPECT_NEAR(PickRadius(*tris_, WorldToTemplate({0.8674, -0.1390, -0.4778})), 1.03, 0.005);
  // The landing pad is generous: a player drifting 0.3 world units off the drop point still lands.
  for (V3 w : {V3{0.2, 0, 1}, V3{-0.2, 0, 1}, V3{0, 0.2, 1}, V3{0, -0.2, 1}}) {
    EXPECT_GT(PickRadius(*tris_, WorldToTemplate(w)), 0.99);
  }
}

TEST_F(LevelModel, RouteStaysOnWalkwaysFromStartToCheese) {
  const std::vector<V3> route = ReadRoute();
  ASSERT_GE(route.size(), 20u);
  EXPECT_GT(Dot(route.front(), {0, 0, 1}), 0.9999);
  EXPECT_GT(Dot(route.back(), Unit({0.8674, -0.1390, -0.4778})), 0.9999);
  double length = 0;
  for (std::size_t i = 0; i < route.size(); ++i) {
    EXPECT_GT(PickRadius(*tris_, WorldToTemplate(route[i])), 0.99) << "waypoint " << i;
    if (i + 1 < route.size()) {
      EXPECT_GT(PickRadius(*tris_, WorldToTemplate(Slerp(route[i], route[i + 1], 0.5))), 0.99) << "after " << i;
      length += Angle(route[i], route[i + 1]) * kPlanetRadius;
    }
  }
  // 2.5 world units a second: the route takes the best part of ten seconds.
  EXPECT_GT(length, 20.0);
}

TEST_F(LevelModel, NoStraightWayToTheCheese) {
  const V3 start = WorldToTemplate({0, 0, 1}), cheese = WorldToTemplate(Unit({0.8674, -0.1390, -0.4778}));
  int gaps = 0;
  for (int i = 0; i <= 100; ++i) gaps += PickRadius(*tris_, Slerp(start, cheese, i / 100.0)) < 0.75;
  EXPECT_GE(gaps, 10);
}

TEST(CheeseModel, TwoMeshesFormingOneClosedWedge) {
  SKIP_WITHOUT_ASSETS();
  const b3d_file::Model model = b3d_file::ReadModel(Path("cheese.b3d"));
  EXPECT_EQ(model.root_name, "cheese");
  EXPECT_EQ(model.child_names, (std::vector<std::string>{"wedge", "rind"}));
  ASSERT_EQ(model.meshes.size(), 2u);
  for (const std::string& t : model.textures) EXPECT_NE(t.find(".png"), std::string::npos) << t;
  const std::vector<Triangle> tris = Triangles(model);
  ExpectClosed(tris);
  double volume = 0, lo = 0, hi = 0;
  for (const Triangle& t : tris) {
    volume += Dot(t.a, Cross(t.b, t.c)) / 6;  // positive when the fronts face out
    for (V3 p : {t.a, t.b, t.c}) {
      for (double c : p) lo = std::min(lo, c), hi = std::max(hi, c);
    }
  }
  EXPECT_GT(volume, 0.5);
  EXPECT_GE(lo, -1.05);
  EXPECT_LE(hi, 1.05);
  EXPECT_GT(hi - lo, 1.8);
}

// Faces and meshes as an independent reader reports them (assimp, when installed).
std::map<std::string, long> AssimpInfo(const std::string& path) {
  std::map<std::string, long> info;
  FILE* pipe = popen(("assimp info '" + path + "' 2>&1").c_str(), "r");
  if (!pipe) return info;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    for (const char* field : {"Meshes:", "Faces:"}) {
      const std::string s = line;
      // The summary lines come first; later lines start with the same words.
      if (s.rfind(field, 0) == 0 && !info.count(field)) info[field] = std::strtol(s.c_str() + std::strlen(field), nullptr, 10);
    }
  }
  pclose(pipe);
  return info;
}

TEST(AssetModels, IndependentReaderSeesWhatWasWritten) {
  SKIP_WITHOUT_ASSETS();
  if (std::system("assimp version >/dev/null 2>&1") != 0) GTEST_SKIP() << "assimp is not installed";
  for (const char* name : {"testextrudedplanet.b3d", "cheese.b3d"}) {
    const b3d_file::Model model = b3d_file::ReadModel(Path(name));
    long surfaces = 0, triangles = 0;
    for (const b3d_file::MeshNode& mesh : model.meshes) {
      surfaces += mesh.surfaces.size();
      for (const b3d_file::Triangles& s : mesh.surfaces) triangles += s.indices.size() / 3;
    }
    const std::map<std::string, long> info = AssimpInfo(Path(name));
    EXPECT_EQ(info.count("Faces:") ? info.at("Faces:") : -1, triangles) << name;
    EXPECT_EQ(info.count("Meshes:") ? info.at("Meshes:") : -1, surfaces) << name;
  }
}

}  // namespace

namespace {

// The engine's own loader collapses each model into one mesh with every surface written.
TEST(AssetModels, EngineLoadsBothModels) {
  SKIP_WITHOUT_ASSETS();
  for (const char* name : {"testextrudedplanet.b3d", "cheese.b3d"}) {
    const b3d_file::Model model = b3d_file::ReadModel(Path(name));
    int surfaces = 0, triangles = 0;
    for (const b3d_file::MeshNode& mesh : model.meshes) {
      surfaces += static_cast<int>(mesh.surfaces.size());
      for (const b3d_file::Triangles& s : mesh.surfaces) triangles += static_cast<int>(s.indices.size() / 3);
    }
    TMesh* loaded = LoadMesh(Path(name), nullptr);
    ASSERT_NE(loaded, nullptr) << name;
    int loaded_triangles = 0;
    for (int s = 1; s <= CountSurfaces(loaded); ++s) loaded_triangles += CountTriangles(GetSurface(loaded, s));
    EXPECT_EQ(CountSurfaces(loaded), surfaces) << name;
    EXPECT_EQ(loaded_triangles, triangles) << name;
    FreeEntity(loaded);
  }
}

}  // namespace
