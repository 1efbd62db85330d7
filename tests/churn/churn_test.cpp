// Entities (terrains among them) made, parented, copied, freed, collided, picked, animated and
// drawn in random order for thousands of steps (fixed seeds). Every entity the engine hands back (the pick, collision
// records, parents, children, bones) must be one that still exists; under AddressSanitizer any
// use of a freed entity stops the run. At the end ClearWorld leaves no entity and no texture
// name behind.
#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/pixmap.h"
#include "tests/animation/arm_model.h"
#include "tests/support/gl_fixture.h"
#include "engine/model/b3d_writer.h"

namespace {

// Counts names by asking OpenGL about each one up to 65536, so it needs a current context. A name
// that was generated but never bound is not counted, since glIsTexture is false for it.
int LiveTextureNames() {
  int n = 0;
  for (GLuint name = 1; name <= 65536; ++name) n += glIsTexture(name) ? 1 : 0;
  return n;
}

// A quad with a textured brush.
std::vector<std::uint8_t> TexturedQuad() {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::TextureEntry tex;
  tex.file = "churn.png";
  b3d::WriteTexs(out, {tex});
  b3d::BrushEntry brush;
  // Index 0 is the texture entry written above. Its file, churn.png, is saved by SetUp into the
  // same directory as the model.
  brush.texture_ids = {0};
  b3d::WriteBrus(out, 1, {brush});
  b3d::BeginNode(out, {});
  b3d::BeginMesh(out, 0);
  b3d::VertexBlock v;
  v.tc_sets = 1;
  v.positions = {-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0};
  v.tex_coords = {0, 1, 0, 0, 1, 0, 1, 1};
  b3d::WriteVrts(out, v);
  b3d::WriteTris(out, 0, {0, 1, 2, 0, 2, 3});
  // One End for each Begin call still open, innermost first: the mesh, the node, then the file.
  out.End();
  out.End();
  out.End();
  return out.Bytes();
}

class Churn : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = ::testing::TempDir() + "churn_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
    auto image = platform::Pixmap::Create(8, 8, platform::PixelFormat::kRGB888);
    ASSERT_TRUE(platform::SavePixmapPNG(*image, dir_ + "/churn.png"));
    ASSERT_TRUE(Save(anim_test::ArmModel(), dir_ + "/arm.b3d"));
    ASSERT_TRUE(Save(TexturedQuad(), dir_ + "/quad.b3d"));
    platform::SetLogSink([](const std::string&) {});  // refusals are expected; keep them quiet
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    ClearWorld(1, 1, 1);
    ClearCollisions();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  static bool Save(const std::vector<std::uint8_t>& bytes, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
  }

  // The entity and all its descendants.
  static void Subtree(TEntity* e, std::vector<TEntity*>& out) {
    out.push_back(e);
    for (int i = 1; i <= CountChildren(e); ++i) Subtree(GetChild(e, i), out);
  }

  void Add(TEntity* e) {
    if (e == nullptr) return;
    std::vector<TEntity*> all;
    Subtree(e, all);
    for (TEntity* x : all) {
      // Whole subtrees are added because loaded models and copies bring children along. The insert
      // result keeps an entity that is already known from entering pool_ twice.
      if (alive_.insert(x).second) pool_.push_back(x);
    }
  }
  void Remove(TEntity* e) {
    std::vector<TEntity*> all;
    // The subtree has to be listed before FreeEntity, while it can still be walked. Afterwards the
    // pointers serve only as keys, and alive_ is updated first because the pool_ filter reads it.
    Subtree(e, all);
    FreeEntity(e);
    for (TEntity* x : all) alive_.erase(x);
    pool_.erase(std::remove_if(pool_.begin(), pool_.end(),
                               [&](TEntity* x) { return alive_.count(x) == 0; }),
                pool_.end());
  }
  TEntity* Any() {
    if (pool_.empty()) return nullptr;
    // Picks by position in pool_, which keeps the order of creation. Picking from alive_ would
    // depend on memory addresses, and a seed would not repeat its run.
    return pool_[std::uniform_int_distribution<std::size_t>(0, pool_.size() - 1)(rng_)];
  }
  // Any live entity, or none one time in four.
  TEntity* AnyOrNone() { return Roll(4) == 0 ? nullptr : Any(); }
  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  float Coord() { return std::uniform_real_distribution<float>(-6, 6)(rng_); }

  // What the engine hands back must exist.
  void ExpectAlive(TEntity* e, const char* what) {
    if (e != nullptr) {
      EXPECT_TRUE(alive_.count(e)) << what << " names a freed entity";
    }
  }

  // A small terrain with a few hills, sometimes under another entity: a few units across, as
  // the other entities are, and mostly of one patch (a few of four, which meet at stitched
  // edges), so that its copies and the many cameras keep drawing it cheap.
  TTerrain* MakeTerrain() {
    TTerrain* terrain = CreateTerrain(Roll(4) == 0 ? 65 : 9, AnyOrNone());
    TerrainDetail(terrain, 4, 0);
    for (int i = 0; i < 20; ++i) SetTerrainHeight(terrain, Roll(40) - 4, Roll(40) - 4, Coord() / 6);
    ScaleEntity(terrain, 0.15f, 1, 0.15f, 0);
    PositionEntity(terrain, Coord(), Coord(), Coord(), 0);
    return terrain;
  }

  void Step() {
    switch (Roll(14)) {
      case 0: Add(CreatePivot(AnyOrNone())); break;
      case 1: Add(Roll(5) == 0 ? MakeTerrain() : CreateCube(AnyOrNone())); break;
      case 2:  // cameras are few: each draws the whole scene
        if (Roll(4) == 0) Add(CreateCamera(AnyOrNone()));
        break;
      case 3: Add(CreateLight(1 + Roll(3), AnyOrNone())); break;
      case 4: Add(LoadAnimMesh(dir_ + (Roll(2) ? "/arm.b3d" : "/quad.b3d"), AnyOrNone())); break;
      case 5:
        if (TEntity* e = Any()) EntityParent(e, AnyOrNone(), Roll(2));
        break;
      case 6:
        if (TEntity* e = Any()) Add(CopyEntity(e, AnyOrNone()));
        break;
      case 7:
      case 8:
        if (TEntity* e = Any()) Remove(e);
        break;
      case 9:
        if (TEntity* e = Any()) {
          EntityType(e, 1 + Roll(2), Roll(2));
          EntityPickMode(e, Roll(4), Roll(2));
          PositionEntity(e, Coord(), Coord(), Coord(), 1);
        }
        break;
      case 10:
        if (TEntity* e = Any()) {
          if (TTerrain* terrain = e->AsTerrain()) {
            SetTerrainHeight(terrain, Roll(40) - 4, Roll(40) - 4, Coord() / 6);
            TerrainY(terrain, Coord(), Coord(), Coord());
            TerrainDetail(terrain, 0.5f + Roll(8), Roll(3) * 300);
            TerrainShading(terrain, Roll(2));
            EntityTwoSided(terrain, Roll(2));
          }
          if (TMesh* mesh = e->AsMesh(); mesh != nullptr && mesh->anim != 0) {
            Animate(mesh, 1 + Roll(3), 0.5f, 0, Roll(3));
            if (TEntity* bone = FindChild(mesh, Roll(2) ? "upper" : "lower"); bone && Roll(3) == 0) {
              Remove(bone);
            }
          }
        }
        break;
      case 11:
        if (TEntity* e = Any()) Roll(2) ? HideEntity(e) : ShowEntity(e);
        break;
      case 12:
        ExpectAlive(LinePick(Coord(), Coord(), Coord(), Coord(), Coord(), Coord(), Roll(2) * 0.5f),
                    "LinePick");
        break;
      default: UpdateWorld(1); break;
    }
  }

  // Everything the engine can hand back about the entities it knows.
  void CheckReferences() {
    ExpectAlive(PickedEntity(), "PickedEntity");
    // The count itself is not needed: reading it touches the surface, whose entity may have been
    // freed since the pick.
    if (TSurface* surface = PickedSurface()) CountVertices(surface);  // still readable
    for (TEntity* e : pool_) {
      ExpectAlive(GetParent(e), "GetParent");
      for (int i = 1; i <= CountCollisions(e); ++i) ExpectAlive(CollisionEntity(e, i), "CollisionEntity");
      for (int type : {1, 2}) ExpectAlive(EntityCollided(e, type), "EntityCollided");
      if (TMesh* mesh = e->AsMesh()) {
        // Null entries pass, so a table may blank the place of a freed bone but not keep its old
        // pointer.
        for (TBone* bone : mesh->bones) ExpectAlive(bone, "a mesh's bone table");
      }
    }
  }

  std::mt19937 rng_;
  std::string dir_;
  std::vector<TEntity*> pool_;
  std::set<TEntity*> alive_;
};

TEST_F(Churn, RandomLivesOfEntities) {
  const int textures_before = LiveTextureNames();
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    rng_.seed(seed);
    Collisions(1, 2, 2, 2);
    Collisions(2, 1, 1, 1);
    Collisions(1, 1, 1, 2);
    for (int step = 0; step < 3000; ++step) {
      Step();
      // True at steps 0, 50, up to 2950, so each seed gets 60 checks and draws, with plenty of
      // frees between them.
      if (step % 50 == 0) {
        CheckReferences();
        RenderWorld();
      }
      // Stops at the first failure, before a later step can use the stale entity; TearDown still
      // empties the world.
      if (HasFailure()) return;
    }
    CheckReferences();
    ClearWorld(1, 1, 1);
    // ClearWorld has freed everything these point to. Left in place, they would give the next seed
    // freed entities to work on.
    pool_.clear();
    alive_.clear();
    EXPECT_EQ(g_world.entity_registry.LiveCount(), 0u);
    EXPECT_EQ(LiveTextureNames(), textures_before);
  }
}

}  // namespace
