#pragma once
// Pixels filled per span routine, and the states of what fell to the generic per-pixel path: how
// to find the draws that still want a fast span. Counted only in builds with PLATFORM_SPAN_COUNTS
// (debug builds, or FH_SPAN_COUNTS=ON); elsewhere the calls are empty and a frame pays nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/raster/soft/interpolants.h"
#include "platform/d3d9/raster/soft/pipeline.h"

#if !defined(NDEBUG) && !defined(PLATFORM_SPAN_COUNTS)
#define PLATFORM_SPAN_COUNTS 1
#endif

namespace platform {
namespace d3d9 {
namespace soft {

enum class SpanRoutine : int {
  kUntextured,    // a fast span without a texture
  kTexelsInPlace, // a fast span reading texels where they lie (32-bit, or R5G6B5 one a pixel)
  kFilteredRow,   // a fast span over a row of texels from the vector filters or format readers
  kSampledRow,    // a fast span over a row of texels from the generic sampler
  kGeneric,       // the generic per-pixel path
  kCount,
};

struct SpanCounts {
  uint64_t pixels[static_cast<int>(SpanRoutine::kCount)] = {};
  // The states of the generic path's pixels, most pixels first.
  struct State {
    std::string what;
    uint64_t pixels = 0;
  };
  std::vector<State> generic;

  uint64_t total() const;
  uint64_t of(SpanRoutine r) const { return pixels[static_cast<int>(r)]; }
};

// Whether this build counts.
bool span_counting();
SpanCounts span_counts();
void reset_span_counts();
// One line per routine and per generic state.
std::string describe(const SpanCounts& counts);

#if defined(PLATFORM_SPAN_COUNTS)
void count_span(SpanRoutine routine, int pixels);
void count_generic(const PipelineConfig& config, const Interpolants& in, bool line, int pixels);
#else
inline void count_span(SpanRoutine, int) {}
inline void count_generic(const PipelineConfig&, const Interpolants&, bool, int) {}
#endif

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
