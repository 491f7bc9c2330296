/*
 * Tallies pixels by span routine and, for the generic path, by a text describing the pipeline
 * state, then formats the tallies as a report. Spans add to process-wide counters; span_counts()
 * copies these into a plain SpanCounts, which describe() can print without touching the counters.
 * Without PLATFORM_SPAN_COUNTS only the formatting remains and the snapshot is empty.
 */
#include "platform/d3d9/raster/soft/span_counts.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {
namespace d3d9 {
namespace soft {

// The generic states are left out because count_generic already adds their pixels to the kGeneric
// entry.
uint64_t SpanCounts::total() const {
  uint64_t sum = 0;
  for (uint64_t p : pixels) sum += p;
  return sum;
}

std::string describe(const SpanCounts& counts) {
  // Indexed by SpanRoutine, so the order must follow the enumerators and a new routine needs a
  // name here.
  static const char* const kNames[] = {"untextured", "texels in place", "filtered row", "sampled row", "generic"};
  std::string text;
  // At least 1, so an empty snapshot prints 0.00% instead of dividing zero by zero.
  const double total = static_cast<double>(std::max<uint64_t>(counts.total(), 1));
  char line[256];
  for (int r = 0; r < static_cast<int>(SpanRoutine::kCount); ++r) {
    std::snprintf(line, sizeof line, "%-16s %12llu pixels %6.2f%%\n", kNames[r],
                  static_cast<unsigned long long>(counts.pixels[r]), 100.0 * counts.pixels[r] / total);
    text += line;
  }
  for (const SpanCounts::State& s : counts.generic) {
    std::snprintf(line, sizeof line, "  generic %12llu pixels: ", static_cast<unsigned long long>(s.pixels));
    // The state text is appended as a string, outside the fixed buffer, so its length is not
    // limited by `line`.
    text += line + s.what + "\n";
  }
  return text;
}

#if defined(PLATFORM_SPAN_COUNTS)
namespace {

// The per-routine totals are atomic and need no lock; the mutex guards only the map.
struct Counters {
  std::atomic<uint64_t> pixels[static_cast<int>(SpanRoutine::kCount)] = {};
  std::mutex mutex;
  std::map<std::string, uint64_t> generic;
};

// Never destroyed, so the report at exit can still read it.
Counters& counters() {
  static Counters* c = new Counters();
  return *c;
}

void append_stage(std::string* s, const StageConfig& st) {
  char text[160];
  std::snprintf(text, sizeof text, " colour %u(%u,%u) alpha %u(%u,%u)", st.color_op, st.color_arg1, st.color_arg2,
                st.alpha_op, st.alpha_arg1, st.alpha_arg2);
  *s += text;
  if (st.samples) {
    std::snprintf(text, sizeof text, " texture %u filter %u address %u/%u", st.texture.format,
                  st.sampler.min_filter, st.sampler.address_u, st.sampler.address_v);
    *s += text;
  }
}

// The text is the map key: spans whose states print alike share one entry, whichever textures they
// use. Anything left out here cannot be told apart in the report.
std::string state_of(const PipelineConfig& c, const Interpolants& in, bool line) {
  std::string s = "stages " + std::to_string(c.stage_count);
  for (int i = 0; i < c.stage_count; ++i) append_stage(&s, c.stages[i]);
  char text[200];
  std::snprintf(text, sizeof text, "; blend %s %u/%u op %u; test %s %u; target %u mask %08X%s%s%s%s%s",
                c.blend ? "on" : "off", c.src_blend, c.dest_blend, c.blend_op, c.alpha_test ? "on" : "off",
                c.alpha_func, c.target.format, c.write_mask, c.fog_source != FogSource::kNone ? "; fog" : "",
                c.specular_add ? "; specular" : "", line ? "; line" : "", in.perspective ? "; perspective" : "",
                c.stage_count > 0 && c.stages[0].samples && in.filter[0] == filter::kLinear ? "; linear" : "");
  return s + text;
}

// With PLATFORM_D3D_SPAN_REPORT set, the process's counts go to stderr as it ends.
struct ReportAtExit {
  // The variable is looked up once, during static initialisation; setting it later has no effect.
  ReportAtExit() {
    if (std::getenv("PLATFORM_D3D_SPAN_REPORT")) std::atexit([] {
        std::fprintf(stderr, "d3d9 raster spans:\n%s", describe(span_counts()).c_str());
      });
  }
} report_at_exit;

}  // namespace

void count_span(SpanRoutine routine, int pixels) {
  // Relaxed order is enough for a sum that publishes no other data.
  counters().pixels[static_cast<int>(routine)].fetch_add(static_cast<uint64_t>(pixels), std::memory_order_relaxed);
}

void count_generic(const PipelineConfig& config, const Interpolants& in, bool line, int pixels) {
  count_span(SpanRoutine::kGeneric, pixels);
  Counters& c = counters();
  // Built before locking, so threads do not wait on one another's formatting.
  const std::string what = state_of(config, in, line);
  std::lock_guard<std::mutex> lock(c.mutex);
  c.generic[what] += static_cast<uint64_t>(pixels);
}

bool span_counting() { return true; }

// The totals are read before the lock is taken, so a snapshot made while spans are being counted
// may not add up exactly.
SpanCounts span_counts() {
  Counters& c = counters();
  SpanCounts out;
  for (int r = 0; r < static_cast<int>(SpanRoutine::kCount); ++r) out.pixels[r] = c.pixels[r].load();
  std::lock_guard<std::mutex> lock(c.mutex);
  for (const auto& e : c.generic) out.generic.push_back({e.first, e.second});
  // States with equal counts keep the map's alphabetical order.
  std::stable_sort(out.generic.begin(), out.generic.end(),
                   [](const SpanCounts::State& a, const SpanCounts::State& b) { return a.pixels > b.pixels; });
  return out;
}

void reset_span_counts() {
  Counters& c = counters();
  for (auto& p : c.pixels) p.store(0);
  std::lock_guard<std::mutex> lock(c.mutex);
  c.generic.clear();
}
#else
bool span_counting() { return false; }
SpanCounts span_counts() { return SpanCounts(); }
void reset_span_counts() {}
#endif

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
