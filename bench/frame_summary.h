#pragma once
// The console report of the frame benchmarks, keeping each benchmark's real time per frame for
// the summary they end with.
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

// The median when repetitions give one, else the run itself; by the benchmark's name without
// "/real_time".
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Named "soft/threads:N/real_time", or with "_median" and the like after it.
      std::string name = r.benchmark_name();
      name = name.substr(0, name.find("/real_time"));
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        ms[name] = r.GetAdjustedRealTime();
        from_median.insert(name);
      } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !from_median.count(name)) {
        ms[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
  std::set<std::string> from_median;
};

}  // namespace bench
