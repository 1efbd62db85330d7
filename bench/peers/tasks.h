// The peer benchmark's tasks. Each runs the same work on the engine and on a peer library
// (Irrlicht 1.8, assimp 5), appends its rows to the table and prints its checks (that both
// sides did the same work: hit counts, triangle counts, covered pixels) on standard error.
#pragma once

#include <string>
#include <vector>

#include "bench/peers/harness.h"

class TMesh;

namespace peers {

struct Paths {
  std::string level;     // the game's level, testextrudedplanet.b3d
  std::string dir_3ds;   // a folder of .3ds files
  std::string shots;     // where the render tasks save one screenshot per side ("": none)
};

// Our sides of a tree build row: a rebuild of the mesh's stale tree (as after its geometry
// changed), which fills the old tree's memory, and a build with the old tree freed first, as for
// a mesh whose tree is built for the first time.
Side TreeRebuildSide(TMesh* mesh);
Side TreeFreshBuildSide(TMesh* mesh);

// Ray picks and collide-and-slide against a 100 000-triangle mesh, with the one-time tree
// builds. Needs no window.
void RunCollisionTasks(const Settings& settings, std::vector<Row>& rows);

// Ray picks on the five meshes of bench_pick_shapes and the tree build of the 100 000-triangle
// mesh, against Embree 3 on one thread. Needs no window; built only where Embree is installed
// (without it, prints that its rows are skipped).
void RunEmbreeTasks(const Settings& settings, const Paths& paths, std::vector<Row>& rows);

// Loading B3D files (the level and a 200 000-triangle file written here) and 3DS files,
// geometry only (see README.md). Needs no window.
void RunLoadTasks(const Settings& settings, const Paths& paths, std::vector<Row>& rows);

// Frames of 1 000 and 5 000 lit cubes in an 800 x 600 window, each side in its own window, one
// after the other. Needs an X display (xvfb-run). Runs last: it leaves the engine without a
// window.
void RunRenderTasks(const Settings& settings, int frames, const Paths& paths,
                    std::vector<Row>& rows);

}  // namespace peers
