/*
 * Times two sides of the same task, ours and a peer's, and prints the results as a Markdown table.
 * Compare picks a batch size for each side through Calibrate, runs the batches in alternating
 * order through TimeBatch, and reduces the per-item times to medians and a wall-time spread in a
 * Row. PrintTable then formats the collected rows. Times stay in seconds per item until Figure
 * scales them for display. Silence is separate: it sends one output descriptor to /dev/null
 * between Begin and End.
 */
#include "bench/peers/harness.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace peers {

namespace {

// CPU time summed over all threads of the process, so work spread over several threads can exceed
// the wall time.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double WallSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Seconds per item in the unit's scale.
double Scaled(double seconds, const std::string& unit) {
  if (unit == "us") return seconds * 1e6;
  if (unit == "ms") return seconds * 1e3;
  return seconds;
}

std::string Figure(double seconds, const std::string& unit) {
  char text[32];
  const double v = Scaled(seconds, unit);
  std::snprintf(text, sizeof text, v < 10 ? "%.2f %s" : v < 100 ? "%.1f %s" : "%.0f %s", v,
                unit.c_str());
  return text;
}

// "12.3 ms (8 %)": the median and the spread of the runs around it.
std::string FigureWithSpread(double seconds, double spread, const std::string& unit) {
  char text[24];
  std::snprintf(text, sizeof text, " (%.0f %%)", 100 * spread);
  return Figure(seconds, unit) + text;
}

// Full range relative to the median: runs of 9, 10 and 12 ms give (12 - 9) / 10 = 0.3, shown as 30
// %.
double Spread(const std::vector<double>& values, double median) {
  if (values.empty() || median <= 0) return 0;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  return (*hi - *lo) / median;
}

// Above 1 means ours took less time: peer 30 ms against ours 12 ms gives "2.50".
std::string Ratio(double peer, double ours) {
  if (ours <= 0 || peer <= 0) return "-";
  char text[32];
  const double r = peer / ours;
  std::snprintf(text, sizeof text, r < 10 ? "%.2f" : "%.0f", r);
  return text;
}

}  // namespace

void Silence::Begin() {
  // Text already buffered must reach the real destination before the descriptor is redirected.
  std::fflush(fd_ == 1 ? stdout : stderr);
  saved_ = dup(fd_);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, fd_);
    close(null);
  }
}

void Silence::End() {
  // Flushed while still redirected, so that text buffered during the silence is discarded rather
  // than appearing after the restore.
  std::fflush(fd_ == 1 ? stdout : stderr);
  if (saved_ >= 0) {
    dup2(saved_, fd_);
    close(saved_);
  }
  saved_ = -1;
}

// The side's begin and end hooks run outside the clock readings. The count must be positive, since
// the totals are divided by it.
Timing TimeBatch(const Side& side, long count) {
  side.begin();
  const double wall0 = WallSeconds(), cpu0 = CpuSeconds();
  for (long i = 0; i < count; ++i) side.item();
  const double wall1 = WallSeconds(), cpu1 = CpuSeconds();
  side.end();
  const double n = static_cast<double>(count);
  return {(wall1 - wall0) / n, (cpu1 - cpu0) / n};
}

long Calibrate(const Side& side, double min_time) {
  long count = 1;
  for (;;) {
    const Timing t = TimeBatch(side, count);
    const double took = t.wall * static_cast<double>(count);
    if (took >= min_time) return count;
    // Aim a little past the target from what this batch took; at most ten times as many.
    const double want = took > 0 ? 1.2 * min_time / t.wall : 10.0 * static_cast<double>(count);
    // With a 0.5 s target and 10 ms items, the count goes 1, 10, 60. The count + 1 floor
    // guarantees progress when the estimate truncates to the current count, as 1.33 does to 1.
    count = std::max(count + 1, std::min(10 * count, static_cast<long>(want)));
  }
}

// Takes a copy because sorting reorders the values.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// A positive count fixes the batch size for both sides and skips calibration.
Row Compare(const Settings& settings, const std::string& task, const std::string& unit,
            const Side& ours, const Side& peer, long count) {
  const long ours_count = count > 0 ? count : Calibrate(ours, settings.min_time);
  const long peer_count = count > 0 ? count : Calibrate(peer, settings.min_time);
  std::vector<double> wall[2], cpu[2];
  for (int run = 0; run < settings.runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      // Run 0 times ours first, run 1 the peer first, so neither side always benefits or suffers
      // from its position.
      const int which = (run + turn) % 2;  // 0: ours, 1: the peer
      const Timing t = TimeBatch(which == 0 ? ours : peer, which == 0 ? ours_count : peer_count);
      wall[which].push_back(t.wall);
      cpu[which].push_back(t.cpu);
    }
  }
  Row row{task, unit, ours.label, peer.label, {}, {}};
  // Wall and CPU medians are taken independently and may come from different runs.
  row.ours = {Median(wall[0]), Median(cpu[0])};
  row.peer = {Median(wall[1]), Median(cpu[1])};
  row.ours_spread = Spread(wall[0], row.ours.wall);
  row.peer_spread = Spread(wall[1], row.peer.wall);
  std::fprintf(stderr, "  %s: ours %s (%ld per run), %s %s (%ld per run)\n", task.c_str(),
               Figure(row.ours.wall, unit).c_str(), ours_count, peer.label.c_str(),
               Figure(row.peer.wall, unit).c_str(), peer_count);
  return row;
}

void PrintTable(const std::vector<Row>& rows) {
  std::printf(
      "| task | ours | ours: median (spread) | peer | peer: median (spread) | peer / ours (wall) "
      "| peer / ours (CPU) |\n|---|---|---:|---|---:|---:|---:|\n");
  for (const Row& r : rows) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", r.task.c_str(), r.ours_label.c_str(),
                FigureWithSpread(r.ours.wall, r.ours_spread, r.unit).c_str(), r.peer_label.c_str(),
                FigureWithSpread(r.peer.wall, r.peer_spread, r.unit).c_str(),
                Ratio(r.peer.wall, r.ours.wall).c_str(),
                Ratio(r.peer.cpu, r.ours.cpu).c_str());
  }
}

}  // namespace peers
