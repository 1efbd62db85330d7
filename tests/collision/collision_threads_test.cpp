// The collision pass on several threads (CollisionThreads): a randomised scene of many movers
// of several types and rules, run frame by frame on one thread and again on two and four, must
// leave every entity in exactly the same state, bit for bit: positions, cached matrices, old
// positions, tree hints and every field of every collision record. The scene holds types that
// the pass may sweep side by side and types it must keep in order (movers that hit each other,
// movers parented to movers of the same type, destinations that ride on movers); which is
// which is checked too. Also the setting itself, and the worker pool under the pass.
#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

#include "engine/collision/col_pass.h"
#include "engine/collision/coltree.h"
#include "engine/core/worker_pool.h"
#include "engine/core/world.h"
#include "tests/collision/collision_fixture.h"

namespace {

// Collision types of the scene: the movers' first, then those only met.
enum Type {
  kFree = 1,         // slide on the ground, stop at spheres, slide at boxes: independent
  kCrowd = 2,        // bump into each other: in order
  kFamily = 3,       // half of them children of the other half: in order
  kCarrier = 4,      // meet kPassenger, which rides on them: in order
  kPassenger = 5,    // no rules of their own
  kChaser = 6,       // meet kFree movers (moved earlier in the pass) and the ground: independent
  kGrandchild = 7,   // grandchildren of kFree movers: independent
  kBumper = 8,       // meet kCrowd movers and kPost spheres: independent, too little work to share
  kGround = 10,
  kPost = 11,        // spheres
  kCrate = 12,       // boxes
};

struct Expected {
  int type;
  bool parallel;
};
// Whether the pass sweeps the type's movers side by side, given two or more threads.
const Expected kParallelTypes[] = {
    {kFree, true},       {kCrowd, false}, {kFamily, false},    {kCarrier, false},
    {kPassenger, false}, {kChaser, true}, {kGrandchild, true}, {kBumper, false},
};

// Everything a frame leaves in an entity that the pass may touch, as raw bits.
struct EntityState {
  std::vector<std::uint32_t> bits;
};

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

class Scene {
 public:
  explicit Scene(std::uint32_t seed) : rng_(seed) {
    Ground();
    for (int i = 0; i < 6; ++i) {
      TPivot* post = CreatePivot(nullptr);
      EntityRadius(post, Uniform(0.2f, 0.5f), Uniform(0.2f, 0.5f));
      PositionEntity(post, Uniform(-4, 4), Uniform(0, 0.5f), Uniform(-4, 4), 0);
      EntityType(post, kPost, 0);
      posts_.push_back(post);
      Add(post);
    }
    for (int i = 0; i < 4; ++i) {
      TMesh* crate = CreateCube(nullptr);
      PositionEntity(crate, Uniform(-4, 4), 0.5f, Uniform(-4, 4), 0);
      TurnEntity(crate, 0, Uniform(0, 90), 0, 0);
      ScaleEntity(crate, Uniform(0.3f, 0.8f), 0.5f, Uniform(0.3f, 0.8f), 0);
      EntityType(crate, kCrate, 0);
      Add(crate);
    }
    Collisions(kFree, kGround, 2, 2);
    Collisions(kFree, kPost, 1, 1);
    Collisions(kFree, kCrate, 3, 3);
    Collisions(kCrowd, kCrowd, 1, 2);
    Collisions(kCrowd, kGround, 2, 2);
    Collisions(kFamily, kGround, 2, 2);
    Collisions(kFamily, kPost, 1, 2);
    Collisions(kCarrier, kGround, 2, 2);
    Collisions(kCarrier, kPassenger, 1, 2);
    Collisions(kChaser, kFree, 1, 2);
    Collisions(kChaser, kGround, 2, 3);
    Collisions(kGrandchild, kGround, 2, 2);
    Collisions(kGrandchild, kCrate, 3, 2);
    Collisions(kBumper, kCrowd, 1, 2);
    Collisions(kBumper, kPost, 1, 2);

    for (int i = 0; i < 60; ++i) {
      TPivot* p = Mover(nullptr, kFree, 4);
      // Each carries a pivot that carries a kGrandchild mover.
      {
        TPivot* middle = CreatePivot(p);
        PositionEntity(middle, 0.3f, 0, 0, 0);
        TurnEntity(middle, 0, Uniform(0, 360), 0, 0);
        TPivot* g = CreatePivot(middle);
        EntityRadius(g, 0.1f, 0.15f);
        PositionEntity(g, 0, 0.2f, 0.4f, 0);
        EntityType(g, kGrandchild, 0);
        movers_.push_back(g);
        Add(g);
      }
    }
    for (int i = 0; i < 40; ++i) Mover(nullptr, kCrowd, 1.5f);
    for (int i = 0; i < 20; ++i) {
      TPivot* parent = Mover(nullptr, kFamily, 4);
      TPivot* child = CreatePivot(parent);
      EntityRadius(child, 0.1f, 0.1f);
      PositionEntity(child, 0.4f, 0, 0, 0);
      EntityType(child, kFamily, 0);
      movers_.push_back(child);
      Add(child);
    }
    for (int i = 0; i < 40; ++i) {
      TPivot* carrier = Mover(nullptr, kCarrier, 1.5f);
      TPivot* passenger = CreatePivot(carrier);
      EntityRadius(passenger, 0.3f, 0.3f);
      PositionEntity(passenger, 0, 0.3f, 0.5f, 0);
      EntityType(passenger, kPassenger, 0);
      movers_.push_back(passenger);
      Add(passenger);
    }
    for (int i = 0; i < 60; ++i) Mover(nullptr, kChaser, 4);
    for (int i = 0; i < 40; ++i) Mover(nullptr, kBumper, 1.5f);
  }

  // One frame of program moves (the same draws whatever the state), then UpdateWorld.
  void Frame() {
    for (TEntity* e : movers_) {
      const float dx = Uniform(-0.15f, 0.15f), dy = Uniform(-0.12f, 0.02f),
                  dz = Uniform(-0.15f, 0.15f), turn = Uniform(-20, 20);
      const float toggle = Uniform(0, 1);
      if (e->parent != nullptr) {
        MoveEntity(e, dx, dy, dz);
        continue;
      }
      float x = EntityX(e, 1) + dx, y = EntityY(e, 1) + dy, z = EntityZ(e, 1) + dz;
      // Keep them over the ground: whoever leaves the square comes back in from above.
      if (std::fabs(x) > 4.5f || std::fabs(z) > 4.5f || y < -1) x *= 0.5f, z *= 0.5f, y = 2;
      PositionEntity(e, x, y, z, 1);
      TurnEntity(e, 0, turn, 0, 0);
      if (toggle < 0.02f) HideEntity(e);
      if (toggle > 0.8f) ShowEntity(e);
    }
    const float post_toggle = Uniform(0, 1);
    if (post_toggle < 0.2f) HideEntity(posts_[0]);
    if (post_toggle > 0.6f) ShowEntity(posts_[0]);
    UpdateWorld(1);
  }

  // The state of every entity of the scene, with pointers as scene indices (the two runs have
  // entities, surfaces and trees of their own).
  std::vector<EntityState> State() const {
    std::map<const TEntity*, std::uint32_t> entity_index;
    std::map<const TSurface*, std::uint32_t> surface_index;
    std::map<std::uint64_t, std::uint32_t> tree_index;
    for (std::size_t i = 0; i < all_.size(); ++i) {
      entity_index[all_[i]] = static_cast<std::uint32_t>(i + 1);
      TMesh* mesh = all_[i]->AsMesh();
      if (mesh == nullptr) continue;
      for (int s = 1; s <= CountSurfaces(mesh); ++s) {
        surface_index[GetSurface(mesh, s)] = static_cast<std::uint32_t>(1000 * (i + 1) + s);
      }
      if (mesh->col_tree && mesh->col_tree->c_col_tree != nullptr) {
        tree_index[mesh->col_tree->c_col_tree->serial] = static_cast<std::uint32_t>(i + 1);
      }
    }
    auto index_of = [](const auto& map, const auto& key) -> std::uint32_t {
      auto found = map.find(key);
      return found == map.end() ? 0xffffffffu : found->second;
    };
    std::vector<EntityState> out;
    for (TEntity* e : all_) {
      EntityState s;
      auto& b = s.bits;
      for (float f : {e->px, e->py, e->pz, e->old_x, e->old_y, e->old_z}) b.push_back(Bits(f));
      for (const auto& row : e->mat.grid) {
        for (float f : row) b.push_back(Bits(f));
      }
      b.push_back(static_cast<std::uint32_t>(e->need_update));
      b.push_back(static_cast<std::uint32_t>(e->update_along));
      b.push_back(e->col_hint_tree == 0 ? 0 : index_of(tree_index, e->col_hint_tree));
      b.push_back(static_cast<std::uint32_t>(e->col_hint_place));
      b.push_back(static_cast<std::uint32_t>(e->no_collisions));
      b.push_back(static_cast<std::uint32_t>(e->collision.size()));
      for (const TCollisionImpact& c : e->collision) {
        for (float f : {c.x, c.y, c.z, c.nx, c.ny, c.nz, c.time}) b.push_back(Bits(f));
        b.push_back(index_of(entity_index, static_cast<const TEntity*>(c.ent.get())));
        b.push_back(c.surf ? index_of(surface_index, c.surf.get()) : 0);
        b.push_back(static_cast<std::uint32_t>(c.tri));
      }
      out.push_back(std::move(s));
    }
    for (float f : {g_world.tformed_x, g_world.tformed_y, g_world.tformed_z}) {
      out.push_back({{Bits(f)}});
    }
    return out;
  }

  // Collision records made this frame by movers of the type.
  int Contacts(int type) const {
    int n = 0;
    for (TEntity* e : g_world.collision_type_lists[type]) n += CountCollisions(e);
    return n;
  }

 private:
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  void Add(TEntity* e) { all_.push_back(e); }

  TPivot* Mover(TEntity* parent, int type, float spread) {
    TPivot* p = CreatePivot(parent);
    EntityRadius(p, Uniform(0.05f, 0.25f), Uniform(0.05f, 0.3f));
    PositionEntity(p, Uniform(-spread, spread), Uniform(0.5f, 2), Uniform(-spread, spread), 0);
    EntityType(p, type, 0);
    movers_.push_back(p);
    Add(p);
    return p;
  }

  // A bumpy square of 2 x 24 x 24 triangles over [-5, 5]^2, and four walls round it.
  void Ground() {
    TMesh* ground = CreateMesh(nullptr);
    TSurface* s = CreateSurface(ground, nullptr);
    const int n = 24;
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        AddVertex(s, -5 + 10.0f * i / n, Uniform(-0.15f, 0.15f), -5 + 10.0f * j / n, 0, 0, 0);
      }
    }
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const int a = j * (n + 1) + i, b = a + n + 1;
        AddTriangle(s, a, b, b + 1);
        AddTriangle(s, a, b + 1, a + 1);
      }
    }
    // The walls face inwards: corners (x0, z0) .. (x1, z1) with the inside on the left.
    TSurface* walls = CreateSurface(ground, nullptr);
    const float corners[5][2] = {{-5, -5}, {-5, 5}, {5, 5}, {5, -5}, {-5, -5}};
    for (int k = 0; k < 4; ++k) {
      const float* a = corners[k];
      const float* b = corners[k + 1];
      const int base = CountVertices(walls);
      AddVertex(walls, a[0], 0, a[1], 0, 0, 0);
      AddVertex(walls, a[0], 3, a[1], 0, 0, 0);
      AddVertex(walls, b[0], 3, b[1], 0, 0, 0);
      AddVertex(walls, b[0], 0, b[1], 0, 0, 0);
      AddTriangle(walls, base, base + 1, base + 2);
      AddTriangle(walls, base, base + 2, base + 3);
    }
    EntityType(ground, kGround, 0);
    Add(ground);
  }

  std::mt19937 rng_;
  std::vector<TEntity*> movers_;  // the ones the program moves each frame
  std::vector<TEntity*> all_;     // everything, in creation order
  std::vector<TPivot*> posts_;
};

class CollisionThreadsTest : public CollisionWorldTest {
 protected:
  void TearDown() override {
    CollisionThreads(0);
    CollisionWorldTest::TearDown();
  }

  // An empty world, including the values ClearWorld leaves (the state compares them too).
  static void Start(int threads) {
    Reset();
    g_world.tformed_x = g_world.tformed_y = g_world.tformed_z = 0;
    CollisionThreads(threads);
  }

  // What each frame of a run left: the states, the types swept side by side, the records.
  struct Trace {
    std::vector<std::vector<EntityState>> states;
    std::vector<std::vector<int>> parallel;
    std::map<int, int> contacts;  // by type, over all frames
  };

  // `frames` frames of the scene made from seed, on `threads`.
  static Trace Run(std::uint32_t seed, int threads, int frames) {
    Start(threads);
    Trace trace;
    {
      Scene scene(seed);
      for (int f = 0; f < frames; ++f) {
        scene.Frame();
        trace.states.push_back(scene.State());
        trace.parallel.push_back(g_world.collision_pass->parallel_types);
        for (const Expected& e : kParallelTypes) trace.contacts[e.type] += scene.Contacts(e.type);
      }
    }
    Reset();
    return trace;
  }

  static void ExpectSameStates(const Trace& many, const Trace& one) {
    ASSERT_EQ(many.states.size(), one.states.size());
    for (std::size_t f = 0; f < one.states.size(); ++f) {
      ASSERT_EQ(many.states[f].size(), one.states[f].size());
      for (std::size_t e = 0; e < one.states[f].size(); ++e) {
        ASSERT_EQ(many.states[f][e].bits, one.states[f][e].bits)
            << "frame " << f + 1 << ", entity " << e;
      }
    }
  }
};

TEST_F(CollisionThreadsTest, SeveralThreadsGiveTheSameStateBitForBitAsOne) {
  constexpr int kFrames = 40;
  for (std::uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Trace one = Run(seed, 1, kFrames);
    for (const std::vector<int>& types : one.parallel) ASSERT_TRUE(types.empty());
    // Every kind of mover meets something, or the comparison would prove little.
    for (const Expected& e : kParallelTypes) {
      if (e.type != kPassenger) {
        EXPECT_GT(one.contacts.at(e.type), kFrames) << "type " << e.type;
      }
    }
    for (int threads : {2, 4}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      const Trace many = Run(seed, threads, kFrames);
      ExpectSameStates(many, one);
      for (int f = 0; f < kFrames; ++f) {
        for (const Expected& e : kParallelTypes) {
          const std::vector<int>& ran = many.parallel[static_cast<std::size_t>(f)];
          EXPECT_EQ(std::count(ran.begin(), ran.end(), e.type) != 0,
                    e.parallel && WorkerPool::Available())
              << "frame " << f + 1 << ", type " << e.type;
        }
      }
    }
  }
}

// The pool under the pass: every iteration runs once, and in the caller's floating-point
// environment even when it changed after the workers started. Each iteration waits until the
// other has started, so both threads take part (a pool that never brought its worker in would
// fail the thread count after the wait gives up).
TEST(WorkerPool, RunsEachIterationOnceInTheCallersRounding) {
  struct Loop {
    std::atomic<int> started{0};
    int runs[2] = {0, 0};
    int rounding[2] = {0, 0};
    std::thread::id thread[2];
  };
  auto task = [](void* context, int begin, int end) {
    Loop& loop = *static_cast<Loop*>(context);
    for (int i = begin; i < end; ++i) {
      loop.started.fetch_add(1);
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (loop.started.load() < 2 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
      }
      loop.runs[i]++;
      loop.rounding[i] = std::fegetround();
      loop.thread[i] = std::this_thread::get_id();
    }
  };
  if (!WorkerPool::Available()) GTEST_SKIP() << "built without threads";
  WorkerPool pool(2);
  ASSERT_EQ(pool.Threads(), 2);
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD}) {
    Loop loop;
    std::fesetround(mode);
    pool.Run(2, 1, task, &loop);
    std::fesetround(FE_TONEAREST);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(loop.runs[i], 1) << i;
      EXPECT_EQ(loop.rounding[i], mode) << i;
    }
    EXPECT_NE(loop.thread[0], loop.thread[1]);
  }
}

TEST_F(CollisionThreadsTest, SettingResolvesToAThreadCountAndRefusesNegatives) {
  UpdateWorld(1);  // makes the pass's state
  const TCollisionPass& pass = *g_world.collision_pass;
  const int hardware = WorkerPool::HardwareThreads();
  ASSERT_GE(hardware, 1);
  struct Case {
    int setting;
    int threads;
  };
  const Case cases[] = {
      {0, std::min(hardware, 8)}, {1, 1}, {2, 2}, {5, 5}, {64, 64}, {1000, 64}};
  for (const Case& c : cases) {
    EXPECT_EQ(CollisionThreads(c.setting), 0);
    EXPECT_EQ(g_world.collision_threads, c.setting);
    const int expected = WorkerPool::Available() ? c.threads : 1;
    EXPECT_EQ(pass.ResolvedThreads(g_world.collision_threads), expected) << c.setting;
  }
  CollisionThreads(3);
  EXPECT_EQ(CollisionThreads(-1), 0);
  EXPECT_EQ(g_world.collision_threads, 3);
}

// The automatic count follows the processors the process may run on, not the machine's: under
// taskset -c 3,4 on a 15-core machine it is 2. The test narrows its own affinity to two of the
// processors it has, then puts it back.
TEST_F(CollisionThreadsTest, AutomaticCountFollowsTheProcessAffinity) {
  if (!WorkerPool::Available()) GTEST_SKIP() << "built without threads";
#if defined(__linux__)
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(WorkerPool::HardwareThreads(), CPU_COUNT(&all));
  if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "fewer than three processors to choose from";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &two);
      ++kept;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int narrowed = WorkerPool::HardwareThreads();
  UpdateWorld(1);
  const int resolved = g_world.collision_pass->ResolvedThreads(0);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(narrowed, 2);
  EXPECT_EQ(resolved, 2);
#elif defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  DWORD_PTR two = 0;
  int kept = 0;
  for (DWORD_PTR bits = process; bits != 0 && kept < 2; bits &= bits - 1, ++kept) {
    two |= bits & ~(bits - 1);
  }
  if (kept < 2 || two == process) GTEST_SKIP() << "fewer than three processors to choose from";
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), two));
  const int narrowed = WorkerPool::HardwareThreads();
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  EXPECT_EQ(narrowed, 2);
#else
  GTEST_SKIP() << "no CPU affinity on this system";
#endif
}

TEST_F(CollisionThreadsTest, WorkersStartWithTheFirstParallelPassAndEndWithTheWorld) {
  if (!WorkerPool::Available()) GTEST_SKIP() << "built without threads";
  CollisionThreads(1);
  Scene scene(3);
  scene.Frame();
  EXPECT_EQ(g_world.collision_pass->workers, nullptr);
  CollisionThreads(2);
  scene.Frame();
  ASSERT_NE(g_world.collision_pass->workers, nullptr);
  EXPECT_EQ(g_world.collision_pass->workers->Threads(), 2);
  CollisionThreads(4);  // a new count: the next parallel pass starts the workers anew
  EXPECT_EQ(g_world.collision_pass->workers, nullptr);
  scene.Frame();
  ASSERT_NE(g_world.collision_pass->workers, nullptr);
  EXPECT_EQ(g_world.collision_pass->workers->Threads(), 4);
  ClearWorld(1, 0, 0);
  EXPECT_EQ(g_world.collision_pass->workers, nullptr);
}

}  // namespace
