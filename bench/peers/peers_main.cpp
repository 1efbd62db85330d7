// Peer benchmark: the same work on the engine and on the libraries a user of this field would
// pick instead (Irrlicht 1.8, assimp 5), in one run, printed as one Markdown table with both
// sides' medians and their ratio. Progress and checks go to standard error, the table to
// standard output. Method and results: bench/peers/README.md.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" bench_peers [options]
//     --runs N        timed batches per side (default 5)
//     --min-time S    seconds a batch of picks, frames of movers or loads lasts at least (0.25)
//     --frames N      frames per rendering batch (default 300)
//     --tasks LIST    comma-separated from collide, embree, load, render (default all four;
//                     embree needs the build to have found Embree)
//     --level FILE    the game's level (default: the build's assets folder)
//     --3ds DIR       the folder of .3ds files (default: the shared test data's 3ds folder)
//     --shots DIR     save one rendered frame per side and scene there

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/fixed_allocator.h"
#include "bench/peers/peer_irrlicht.h"
#include "bench/peers/tasks.h"
#include "platform/log.h"

#ifndef STAY_ABOARD_ASSET_DIR
#define STAY_ABOARD_ASSET_DIR "assets"
#endif
#ifndef STAY_ABOARD_TESTDATA_DIR
#define STAY_ABOARD_TESTDATA_DIR "testdata"
#endif

namespace {

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: bench_peers [--runs N] [--min-time S] [--frames N] "
               "[--tasks collide,embree,load,render] [--level FILE] [--3ds DIR] [--shots DIR] "
               "[--allocator fixed|glibc]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  peers::Settings settings;
  peers::Paths paths{std::string(STAY_ABOARD_ASSET_DIR) + "/testextrudedplanet.b3d",
                     std::string(STAY_ABOARD_TESTDATA_DIR) + "/3ds", ""};
  int frames = 300;
  std::string tasks = "collide,embree,load,render";
  bool fixed_allocator = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) Usage();
    const std::string value = argv[++i];
    if (arg == "--runs") {
      settings.runs = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--min-time") {
      settings.min_time = std::atof(value.c_str());
    } else if (arg == "--frames") {
      frames = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--tasks") {
      tasks = value;
    } else if (arg == "--level") {
      paths.level = value;
    } else if (arg == "--3ds") {
      paths.dir_3ds = value;
    } else if (arg == "--shots") {
      paths.shots = value;
    } else if (arg == "--allocator") {
      if (value != "fixed" && value != "glibc") Usage();
      fixed_allocator = value == "fixed";
    } else {
      Usage();
    }
  }
  platform::SetFatalMessageBox(false);
  // The same thresholds for both sides (bench/fixed_allocator.h).
  if (fixed_allocator) bench_alloc::FixThresholds();
  auto wanted = [&tasks](const char* name) { return ("," + tasks + ",").find(std::string(",") + name + ",") != std::string::npos; };

  std::printf("CPU: %s, %u hardware threads; load average at start %s\n", CpuModel().c_str(),
              std::thread::hardware_concurrency(), LoadAverage().c_str());
  std::printf("%d runs per side, medians; batches of at least %.2f s, %d frames per rendering "
              "batch; allocator thresholds %s\n\n", settings.runs, settings.min_time, frames,
              fixed_allocator ? "fixed (mmap 32 MiB, trim 1 GiB)" : "glibc's own");
  std::fflush(stdout);

  std::vector<peers::Row> rows;
  if (wanted("collide")) {
    std::fprintf(stderr, "picks and collisions\n");
    peers::RunCollisionTasks(settings, rows);
  }
  if (wanted("embree")) {
#if defined(STAY_ABOARD_PEER_EMBREE)
    std::fprintf(stderr, "picks and tree builds against Embree\n");
    peers::RunEmbreeTasks(settings, paths, rows);
#else
    std::fprintf(stderr, "built without Embree (libembree-dev): its rows skipped\n");
#endif
  }
  if (wanted("load")) {
    std::fprintf(stderr, "loading\n");
    peers::RunLoadTasks(settings, paths, rows);
  }
  peers::DropNullDevice();
  if (wanted("render")) {
    std::fprintf(stderr, "rendering\n");
    peers::RunRenderTasks(settings, frames, paths, rows);
  }
  peers::PrintTable(rows);
  std::printf("\nload average at the end %s\n", LoadAverage().c_str());
  return 0;
}
