// Timing for the peer benchmark: both sides of a task are run several times, taking turns
// which goes first, each run timing a batch of items (a pick, a frame, a load); the table gets
// the median per-item time of each side, in wall-clock and in process CPU seconds (CPU time
// counts every thread of the process, the software renderer's too).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace peers {

struct Timing {
  double wall = 0;  // seconds per item
  double cpu = 0;   // process CPU seconds per item
};

// One side of a comparison. begin runs before each timed batch and end after it (a render
// side opens its window and builds its scene there); neither is timed. item is one unit of
// work and is timed.
struct Side {
  std::string label;
  std::function<void()> item;
  std::function<void()> begin = [] {};
  std::function<void()> end = [] {};
};

struct Settings {
  int runs = 5;            // timed batches per side
  double min_time = 0.25;  // seconds a calibrated batch lasts at least
};

// A row of the result table; figures are medians over the runs.
struct Row {
  std::string task;
  std::string unit;    // "us", "ms": the unit per item the figures are printed in
  std::string ours_label, peer_label;
  Timing ours, peer;
  double ours_spread = 0, peer_spread = 0;  // (slowest - fastest) / median of the wall times
};

// Times count calls of side.item between side.begin and side.end.
Timing TimeBatch(const Side& side, long count);

// Number of items that take at least min_time seconds, found by timing growing batches
// (which also warms caches up). The count is at least 1.
long Calibrate(const Side& side, double min_time);

// Runs both sides settings.runs times, alternating which goes first, and returns the medians.
// count 0: calibrate each side to settings.min_time; otherwise that many items per batch.
Row Compare(const Settings& settings, const std::string& task, const std::string& unit,
            const Side& ours, const Side& peer, long count = 0);

// The table, in Markdown, one row per comparison: each side's wall-clock median with the spread
// of its runs, and the ratio peer / ours of the wall and CPU medians (above 1: ours is faster).
void PrintTable(const std::vector<Row>& rows);

// Sends a file descriptor (1: standard output, 2: standard error) to /dev/null from Begin to
// End: our loaders' debug-log lines, and what Irrlicht prints itself (its banner on creating a
// device, lines from its 3DS reader) past its silenced log.
class Silence {
 public:
  explicit Silence(int fd) : fd_(fd) {}
  void Begin();
  void End();

 private:
  int fd_;
  int saved_ = -1;
};

// Median of the values (the mean of the middle two for an even count).
double Median(std::vector<double> values);

}  // namespace peers
