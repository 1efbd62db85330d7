// TCollisionPass: what the collision pass keeps from one UpdateWorld to the next, the worker
// threads it sweeps independent movers on and their scratch, and the CollisionThreads setting's
// command. g_world.collision_pass holds the one instance (made by the first pass); the setting
// itself is g_world.collision_threads. Private to the engine, apart from the command.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/collision/colcore.h"
#include "engine/core/worker_pool.h"

class TEntity;

// One destination entity as the sweeps of one mover, or of a whole group of movers, see it.
struct ColDestination {
  TEntity* entity = nullptr;
  ColTransform transform;  // local to world
  ColBox box;
  float radius = 0;
  const TriangleTree* tree = nullptr;
  int method = 0, response = 0;
};

// What one mover's sweep found: its contacts in order, where it ends and its tree hint.
struct ColSweepResult {
  struct Contact {
    ColVec point, normal;
    float time = 0;
    int destination = 0;  // index into the destinations swept against
    int surface = 0, triangle = 0;
  };
  Contact contacts[kSweepMaxHits];
  int count = 0;
  // A mover that met nothing: the first polygon destination whose triangles it crossed from
  // behind (they face away from it, so the sweep let it through), else -1.
  int through_back = -1;
  bool moves = false;
  ColVec final_position;
  ColTreeHint hint;
};

// One mover of a group swept in parallel: its entity, where it was and is, and its result.
struct ColJob {
  TEntity* mover = nullptr;
  ColVec now, before, radii;
  ColTreeHint hint;
  ColSweepResult result;
};

class TCollisionPass {
 public:
  // Threads for the collision pass: 0 takes the hardware threads the process may run on (its CPU
  // affinity; at most 8), 1 sweeps
  // every mover on the calling thread in list order; any other count is used as given (at most
  // 64). A build without threads always uses one. Negative counts are refused with a debug-log
  // line.
  static int CollisionThreads(int count);
  // Ends the worker threads, if any (ClearCollisions, CollisionThreads, the world's end); the
  // next pass that needs them starts them again.
  static void ReleaseWorkers();
  // The thread count a CollisionThreads setting stands for now: 0 follows the processors the
  // process may run on (its CPU affinity), asked at every pass.
  int ResolvedThreads(int setting) const;

  // Collision types whose movers the last pass swept on several threads, in type order, so
  // that tests can see which types it took as independent.
  std::vector<int> parallel_types;

  // Kept between passes so that a steady scene's frames allocate nothing.
  std::vector<ColDestination> destinations;
  std::vector<ColJob> jobs;
  std::size_t job_count = 0;
  std::vector<const TEntity*> members;  // a type's movers, sorted
  std::vector<const TEntity*> moved;    // those that moved, sorted
  std::unique_ptr<WorkerPool> workers;
};
