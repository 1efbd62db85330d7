// The console table of Google Benchmark, plus each benchmark's CPU time per iteration kept by
// name, so a benchmark program can print its figures as ratios against the baseline it measured
// in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      // Keyed by function and arguments ("BM_Name/arg"), without options such as min_time.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      ns_per_iteration_[name] =
          run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }

  // CPU nanoseconds per iteration by benchmark name ("BM_Name/arg"); 0 when it did not run.
  double NsPerIteration(const std::string& name) const {
    const auto found = ns_per_iteration_.find(name);
    return found == ns_per_iteration_.end() ? 0.0 : found->second;
  }
  const std::map<std::string, double>& All() const { return ns_per_iteration_; }

 private:
  std::map<std::string, double> ns_per_iteration_;
};
