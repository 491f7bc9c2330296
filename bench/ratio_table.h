#pragma once
// Ends a run against a peer with its ratios: each "<case>_ours" benchmark's CPU time over that of
// every "<case>_<peer>" benchmark with the same arguments, from the medians when repetitions give
// them. A pair where either side reported an error (pictures that differ) gets no ratio. CPU time,
// because the cases are single-threaded and a shared machine stretches their real time unevenly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioTable : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string& function = r.run_name.function_name;
      const std::size_t cut = function.rfind('_');
      if (cut == std::string::npos) continue;
      const std::string key = function.substr(0, cut) + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      const std::string side = function.substr(cut + 1);
      Time& t = times_[key][side];
      if (side == "ours" && !seen(key)) order_.push_back(key);
      if (r.error_occurred) {
        t.error = true;
      } else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        t.cpu = r.GetAdjustedCPUTime();
        t.median = true;
      } else if (r.run_type == Run::RT_Iteration && !t.median) {
        t.cpu = r.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    // By name: interleaved runs report the cases in no fixed order.
    std::sort(order_.begin(), order_.end());
    std::printf("\n%-24s %-8s %9s\n", "case", "peer", "ours/peer");
    for (const std::string& key : order_) {
      const auto& sides = times_[key];
      const Time& ours = sides.at("ours");
      for (const auto& [peer, theirs] : sides) {
        if (peer == "ours") continue;
        if (ours.error || theirs.error)
          std::printf("%-24s %-8s %9s\n", key.c_str(), peer.c_str(), "differ");
        else if (ours.cpu > 0 && theirs.cpu > 0)
          std::printf("%-24s %-8s %9.2f\n", key.c_str(), peer.c_str(), ours.cpu / theirs.cpu);
      }
    }
    ConsoleReporter::Finalize();
  }

 private:
  struct Time {
    double cpu = 0;
    bool median = false;
    bool error = false;
  };
  bool seen(const std::string& key) const {
    for (const std::string& k : order_)
      if (k == key) return true;
    return false;
  }
  std::map<std::string, std::map<std::string, Time>> times_;
  std::vector<std::string> order_;
};

// BENCHMARK_MAIN with the ratio table after the console's report. Repetitions are interleaved
// at random across all cases unless the command line says otherwise, so that a change in the
// machine's load falls on both sides of a ratio alike.
inline int run_with_ratio_table(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool said = false;
  for (int i = 1; i < argc; ++i)
    said = said || std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!said) args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioTable table;
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
