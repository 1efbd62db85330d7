// The collision pass, first step of UpdateWorld: every visible entity of a collision type that
// moved since the last pass is swept, as an ellipsoid, from where it was to where the program
// put it, against the entities its rules name. It stops or slides on contact, and each contact
// is recorded on the moving entity. Also the rule table (Collisions, ClearCollisions) and the
// thread setting (CollisionThreads).
//
// The pass goes through the collision types in order, and through each type's movers in list
// order: a mover is swept against the destinations as they stand after the movers before it
// were moved. With more than one thread, the movers of a type are swept side by side instead
// when no order among them can change any result; that is, when
//   1. no mover of the type is a descendant of another (so reading one's world position, which
//      refreshes the cached matrices of it and its subtree, and moving another touch disjoint
//      entities, and no mover's world position depends on where another is put), and
//   2. no visible destination of the type's rules is, or descends from, a mover of the type that
//      moved since the last pass (only those get PositionEntity; a mover that stood still is
//      never moved, and its cached matrix is not what the sweeps read).
// Then the calling thread can read every mover's world position first (by 1, each reads what
// it would read at its turn), and every destination's transform, box and tree are the same for
// each mover as at its turn (by 2), so they are read once, before the threads start, with the
// trees built in the order the pass in list order would build them. The threads touch no
// entity: they get plain values in and give contacts and final positions back. The calling
// thread then records and moves the movers in list order, as the pass in order does. Types that
// fail either condition, and types with few movers, go in list order on the calling thread.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/collision/col_entity.h"
#include "engine/collision/col_pass.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/mesh/mesh.h"
#include "platform/log.h"

int TGlobal::Collisions(int src_type, int dest_type, int method, int response) {
  for (TCollisionPair& pair : g_world.collision_pairs) {
    if (pair.src_type == src_type && pair.des_type == dest_type) {
      pair.col_method = method;
      pair.response = response;
      return 0;
    }
  }
  TCollisionPair pair;
  pair.src_type = src_type;
  pair.des_type = dest_type;
  pair.col_method = method;
  pair.response = response;
  g_world.collision_pairs.push_back(pair);
  return 0;
}

// ClearWorld comes here too, so the worker threads end with the world's entities.
int TGlobal::ClearCollisions() {
  g_world.collision_pairs.clear();
  TCollisionPass::ReleaseWorkers();
  return 0;
}

namespace {

constexpr int kCollisionTypes =
    static_cast<int>(sizeof g_world.collision_type_lists / sizeof g_world.collision_type_lists[0]);

// A type with fewer moving entities than this is swept on the calling thread: waking the
// workers costs tens of microseconds, a sweep against a mesh a few.
constexpr std::size_t kMinParallelMovers = 32;
// Nor is a type whose sweeps add up to less work than this many sphere or box tests; a mesh
// counts as kMeshWork of them (a sweep against one takes some microseconds, against a sphere
// some tens of nanoseconds), so 32 movers against one mesh are just enough.
constexpr std::size_t kMeshWork = 64;
constexpr std::size_t kMinParallelWork = kMinParallelMovers * kMeshWork;
// How far along the backward sweep (ThroughBack) a contact must come to count.
constexpr float kThroughBackBefore = 0.999f;
// Movers handed to a thread at a time.
constexpr int kMoversPerRange = 4;
constexpr int kMaxAutomaticThreads = 8;
constexpr int kMaxThreads = 64;

// The destinations of type's rules in the order the sweeps test them (rule order, then list
// order), leaving out the mover itself (none for a group) and hidden entities. Builds the trees
// that are missing or stale, in that order.
void CollectDestinations(int type, const TEntity* mover, std::vector<ColDestination>& out) {
  out.clear();
  for (const TCollisionPair& pair : g_world.collision_pairs) {
    if (pair.src_type != type || pair.des_type < 0 || pair.des_type >= kCollisionTypes) continue;
    for (TEntity* dest : g_world.collision_type_lists[pair.des_type]) {
      if (dest == nullptr || dest == mover || dest->Hidden() == 1) continue;
      ColDestination d;
      d.entity = dest;
      d.transform = EntityTransform(dest);
      d.box = EntityBox(dest);
      d.radius = dest->radius_x;
      d.tree = EntityTree(dest);
      d.method = pair.col_method;
      d.response = pair.response;
      out.push_back(d);
    }
  }
}

// For a mover whose sweep met nothing: the first polygon destination it passed through from
// behind, found by sweeping it backwards (from now to before), which meets the faces that point
// away from it as fronts; -1 when there is none. Its fall through a level whose faces point the
// wrong way, or its walk out of a mesh it started inside, goes unnoticed otherwise. The extra
// sweep is made only for movers that touched nothing, and is cheap for those far from any mesh.
int ThroughBack(const ColVec& now, const ColVec& before, const ColVec& radii,
                const std::vector<ColDestination>& destinations) {
  ColSweep backwards = NewSweep(before, now, radii);
  for (std::size_t k = 0; k < destinations.size(); ++k) {
    const ColDestination& d = destinations[k];
    if (d.method != kColPolygon || d.tree == nullptr) continue;
    // Not at the very end of the backward sweep: a mover that leaves a face it was resting
    // against meets that face's front there, backwards.
    ColHit hit;
    hit.time = kThroughBackBefore;
    if (SweepDetect(backwards, hit, d.transform, d.tree, d.method)) return static_cast<int>(k);
  }
  return -1;
}

// The sweep of one mover from before to now against the destinations; touches no entity, so
// that worker threads can run it. Each segment's nearest contact over every destination wins,
// the later one on a tie.
void Sweep(const ColVec& now, const ColVec& before, const ColVec& radii, const ColTreeHint& hint,
           const std::vector<ColDestination>& destinations, ColSweepResult& out) {
  ColSweep sweep = NewSweep(now, before, radii);
  sweep.hint = hint;
  out.count = 0;
  for (;;) {
    ColHit hit;
    int response = 0;
    int winner = -1;
    for (std::size_t k = 0; k < destinations.size(); ++k) {
      const ColDestination& d = destinations[k];
      if (d.method != kColPolygon) {
        SetSweepDestination(sweep, d.radius, d.box.a.x, d.box.a.y, d.box.a.z, d.box.b.x,
                            d.box.b.y, d.box.b.z);
      }
      if (SweepDetect(sweep, hit, d.transform, d.tree, d.method)) {
        winner = static_cast<int>(k);
        response = d.response;
      }
    }
    if (winner < 0) break;
    const bool more = SweepRespond(sweep, hit, response);
    // SweepRespond ends the sweep at its kSweepMaxHits-th contact, so the array never fills up
    // before; the test only keeps the writes inside it.
    if (out.count == kSweepMaxHits) break;
    ColSweepResult::Contact& c = out.contacts[out.count++];
    c.point = sweep.contact_point;
    c.normal = sweep.contact_normal;
    c.time = sweep.contact_time;
    c.destination = winner;
    c.surface = hit.surface;
    c.triangle = hit.triangle;
    if (!more) break;
  }
  out.hint = sweep.hint;
  out.moves = SweepFinal(sweep, out.final_position);
  out.through_back = out.count == 0 ? ThroughBack(now, before, radii, destinations) : -1;
}

// "player", or the entity's class and collision type when it has no name.
std::string Describe(const TEntity* e) {
  if (!e->name.empty()) return "\"" + e->name + "\"";
  return "a " + e->class_name + " of collision type " + std::to_string(e->collision_type);
}

// Once for each destination (and mover type): the mover went through it from behind.
void LogThroughBack(const TEntity* mover, const TEntity* dest) {
  platform::DebugLogOnce(
      "UpdateWorld: a mover of collision type " + std::to_string(mover->collision_type) +
      " went through the back of " + Describe(dest) +
      ": its triangles face away from the mover, and collisions meet fronts only (turn them "
      "with FlipMesh, or let both sides collide with EntityTwoSided; a mover only put there by "
      "PositionEntity was swept from where it stood before, inside: ResetEntity after placing "
      "it)");
}

// Records the sweep's contacts on the mover, keeps its hint and moves it (calling thread only:
// records hold links and surface references, and PositionEntity writes the world's tformed
// values).
void Apply(TEntity* mover, const ColSweepResult& result,
           const std::vector<ColDestination>& destinations) {
  for (int i = 0; i < result.count; ++i) {
    const ColSweepResult::Contact& c = result.contacts[i];
    TEntity* winner = destinations[static_cast<std::size_t>(c.destination)].entity;
    TCollisionImpact record;
    record.x = c.point.x;
    record.y = c.point.y;
    record.z = c.point.z;
    record.nx = c.normal.x;
    record.ny = c.normal.y;
    record.nz = c.normal.z;
    record.time = c.time;
    record.ent = winner;
    TMesh* mesh = winner->AsMesh();
    record.surf = mesh != nullptr ? mesh->GetSurface(c.surface) : nullptr;
    record.tri = c.triangle;
    mover->collision.push_back(record);
    mover->no_collisions++;
  }
  if (result.through_back >= 0) {
    LogThroughBack(mover, destinations[static_cast<std::size_t>(result.through_back)].entity);
  }
  mover->col_hint_tree = result.hint.tree;
  mover->col_hint_place = result.hint.place;
  if (result.moves) {
    mover->PositionEntity(result.final_position.x, result.final_position.y,
                          result.final_position.z, 1);
  }
}

ColVec WorldPosition(TEntity* e) { return {e->EntityX(1), e->EntityY(1), e->EntityZ(1)}; }

// Where the next pass sweeps the mover from.
void RememberPosition(TEntity* mover) {
  mover->old_x = mover->EntityX(1);
  mover->old_y = mover->EntityY(1);
  mover->old_z = mover->EntityZ(1);
}
ColVec Radii(const TEntity* e) { return {e->radius_x, e->radius_y, e->radius_x}; }

bool SamePoint(const ColVec& a, const ColVec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// True when e or one of its ancestors is in sorted.
bool InOrUnder(const TEntity* e, const std::vector<const TEntity*>& sorted) {
  for (; e != nullptr; e = e->parent) {
    if (std::binary_search(sorted.begin(), sorted.end(), e)) return true;
  }
  return false;
}

// How a mover starts a pass: its records of the last pass cleared, and, when it is shown, where
// it is now and where it was. A hidden entity keeps its previous position, so it is swept from
// there once shown.
struct MoverStart {
  bool shown = false;
  ColVec now, before;
  bool Moved() const { return shown && !SamePoint(now, before); }  // only those are swept
};

MoverStart StartMover(TEntity* mover) {
  mover->no_collisions = 0;
  mover->collision.clear();
  MoverStart start;
  start.shown = mover->Hidden() != 1;
  if (start.shown) {
    start.now = WorldPosition(mover);
    start.before = {mover->old_x, mover->old_y, mover->old_z};
  }
  return start;
}

bool HasRules(int type) {
  for (const TCollisionPair& pair : g_world.collision_pairs) {
    if (pair.src_type == type) return true;
  }
  return false;
}

// The pass of one type in list order.
void SweepInOrder(TCollisionPass& pass, int type, const EntityList& movers) {
  bool unruled_mover = !HasRules(type);  // still to be said, for the first that moves
  for (TEntity* mover : movers) {
    const MoverStart start = StartMover(mover);
    if (!start.shown) continue;
    const ColVec& now = start.now;
    const ColVec& before = start.before;
    if (start.Moved() && unruled_mover) {
      unruled_mover = false;
      const std::string t = std::to_string(type);
      platform::DebugLogOnce("UpdateWorld: entities of collision type " + t +
                             " move, but no Collisions rule starts from type " + t +
                             ", so nothing stops them (add one: Collisions(" + t +
                             ", type they meet, method, response))");
    }
    if (start.Moved()) {
      CollectDestinations(type, mover, pass.destinations);
      ColSweepResult result;
      Sweep(now, before, Radii(mover), {mover->col_hint_tree, mover->col_hint_place},
            pass.destinations, result);
      Apply(mover, result, pass.destinations);
    }
    RememberPosition(mover);
  }
}

// Condition 1 of the file comment, and no entity listed twice.
bool MoversDisjoint(TCollisionPass& pass, const EntityList& movers) {
  pass.members.assign(movers.begin(), movers.end());
  std::sort(pass.members.begin(), pass.members.end());
  if (std::adjacent_find(pass.members.begin(), pass.members.end()) != pass.members.end()) {
    return false;
  }
  for (const TEntity* mover : movers) {
    if (InOrUnder(mover->parent, pass.members)) return false;
  }
  return true;
}

// Condition 2 of the file comment, given the movers that moved (sorted).
bool DestinationsStayPut(int type, const std::vector<const TEntity*>& moved) {
  for (const TCollisionPair& pair : g_world.collision_pairs) {
    if (pair.src_type != type || pair.des_type < 0 || pair.des_type >= kCollisionTypes) continue;
    for (const TEntity* dest : g_world.collision_type_lists[pair.des_type]) {
      if (dest == nullptr || dest->Hidden() == 1) continue;
      if (InOrUnder(dest, moved)) return false;
    }
  }
  return true;
}

void SweepJobs(void* context, int begin, int end) {
  TCollisionPass& pass = *static_cast<TCollisionPass*>(context);
  for (int i = begin; i < end; ++i) {
    ColJob& job = pass.jobs[static_cast<std::size_t>(i)];
    Sweep(job.now, job.before, job.radii, job.hint, pass.destinations, job.result);
  }
}

// The pass of one type whose movers are disjoint (MoversDisjoint), on the worker threads when
// there is enough work. False when the type is to go in list order after all; the world
// positions read here are then the ones that pass reads again (condition 1), and the records
// it clears are cleared already.
bool SweepInParallel(TCollisionPass& pass, int type, const EntityList& movers, int threads) {
  // jobs keeps its elements from pass to pass (each is half a kilobyte); only the first
  // job_count are this type's.
  pass.job_count = 0;
  pass.moved.clear();
  for (TEntity* mover : movers) {
    const MoverStart start = StartMover(mover);
    if (!start.Moved()) continue;
    if (pass.job_count == pass.jobs.size()) pass.jobs.emplace_back();
    ColJob& job = pass.jobs[pass.job_count++];
    job.mover = mover;
    job.now = start.now;
    job.before = start.before;
    job.radii = Radii(mover);
    job.hint = {mover->col_hint_tree, mover->col_hint_place};
    pass.moved.push_back(mover);
  }
  if (pass.job_count < kMinParallelMovers) return false;
  std::sort(pass.moved.begin(), pass.moved.end());
  if (!DestinationsStayPut(type, pass.moved)) return false;

  CollectDestinations(type, nullptr, pass.destinations);
  std::size_t work_per_mover = 0;
  for (const ColDestination& d : pass.destinations) {
    work_per_mover += d.method == kColPolygon && d.tree != nullptr ? kMeshWork : 1;
  }
  const bool share = work_per_mover * pass.job_count >= kMinParallelWork;
  if (share) {
    if (!pass.workers || pass.workers->Threads() != threads) {
      pass.workers.reset();
      pass.workers = std::make_unique<WorkerPool>(threads);
    }
    pass.workers->Run(static_cast<int>(pass.job_count), kMoversPerRange, &SweepJobs, &pass);
  } else {
    SweepJobs(&pass, 0, static_cast<int>(pass.job_count));
  }

  std::size_t next = 0;
  for (TEntity* mover : movers) {
    if (mover->Hidden() == 1) continue;
    if (next < pass.job_count && pass.jobs[next].mover == mover) {
      Apply(mover, pass.jobs[next].result, pass.destinations);
      ++next;
    }
    RememberPosition(mover);
  }
  if (share) pass.parallel_types.push_back(type);
  return true;
}

}  // namespace

int TCollisionPass::CollisionThreads(int count) {
  if (count < 0) {
    platform::DebugLogOnce("CollisionThreads: thread count " + std::to_string(count) +
                           " is negative, ignored");
    return 0;
  }
  if (count != g_world.collision_threads) ReleaseWorkers();
  g_world.collision_threads = count;
  return 0;
}

int TCollisionPass::ResolvedThreads(int setting) const {
  if (!WorkerPool::Available()) return 1;
  if (setting == 0) return std::min(WorkerPool::HardwareThreads(), kMaxAutomaticThreads);
  return std::min(setting, kMaxThreads);
}

void TCollisionPass::ReleaseWorkers() {
  if (g_world.collision_pass) g_world.collision_pass->workers.reset();
}

int UpdateCollisions() {
  if (!g_world.collision_pass) g_world.collision_pass = std::make_unique<TCollisionPass>();
  TCollisionPass& pass = *g_world.collision_pass;
  pass.parallel_types.clear();
  const int threads = pass.ResolvedThreads(g_world.collision_threads);
  for (int type = 0; type < kCollisionTypes; ++type) {
    const EntityList& movers = g_world.collision_type_lists[type];
    if (movers.empty()) continue;
    if (threads > 1 && movers.size() >= kMinParallelMovers && HasRules(type) &&
        MoversDisjoint(pass, movers) &&
        SweepInParallel(pass, type, movers, threads)) {
      continue;
    }
    SweepInOrder(pass, type, movers);
  }
  return 0;
}
