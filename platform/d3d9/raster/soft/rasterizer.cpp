#include "platform/d3d9/raster/soft/rasterizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

#include "platform/d3d9/raster/soft/band_pool.h"
#include "platform/d3d9/raster/soft/fast_spans.h"
#include "platform/d3d9/raster/soft/geometry.h"
#include "platform/d3d9/raster/soft/pipeline.h"
#include "platform/d3d9/raster/soft/primitive_setup.h"
#include "platform/d3d9/raster/soft/shader.h"

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// Below this many pixels a flush is filled on the calling thread: waking the others costs more.
constexpr uint64_t kPixelsWorthThreads = 4096;

using Palette = std::array<PaletteEntry, 256>;

// A recorded draw: its resolved states and its primitives in the frame's list.
struct FrameDraw {
  size_t config = 0;
  FastSpans fast;
  size_t first = 0, end = 0;  // primitives
  int y_begin = 0, y_end = 0;
};

bool overlaps(const uint8_t* a, size_t a_size, const uint8_t* b, size_t b_size) {
  return a < b + b_size && b < a + a_size;
}

size_t target_bytes(const TargetView& t) { return static_cast<size_t>(t.pitch) * static_cast<size_t>(t.height); }

// Whether a stage of the draw samples memory of `target`.
bool samples(const PipelineConfig& config, const TargetView& target) {
  for (int s = 0; s < config.stage_count; ++s) {
    const TextureView& t = config.stages[s].texture;
    if (!config.stages[s].samples) continue;
    const size_t size = static_cast<size_t>(t.pitch) * static_cast<size_t>(t.height);
    if (overlaps(t.bits, size, target.bits, target_bytes(target))) return true;
  }
  return false;
}

}  // namespace

int default_thread_count() {
  if (const char* v = std::getenv("PLATFORM_D3D_THREADS")) {
    int n = std::atoi(v);
    if (n > 0) return std::min(n, 256);
  }
  unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(std::min(hw, 256u));
}

struct Rasterizer::Impl {
  std::unique_ptr<BandPool> pool;
  bool specialised = true;
  PipelineConfig config;  // the draw being recorded, and the last refusal
  Geometry geometry;
  PrimitiveList scratch;

  // The recorded frame. Containers only grow, so a frame like the last records without allocating.
  std::vector<PipelineConfig> configs;
  std::deque<Palette> palettes;  // kept draws point into it: entries never move
  std::vector<FrameDraw> draws;
  PrimitiveList frame;
  size_t config_count = 0, palette_count = 0;
  int y_begin = 0, y_end = 0;

  void set_threads(int n) {
    pool.reset();
    pool.reset(new BandPool(n));
  }

  void shade_span(const PipelineConfig& c, const FastSpans& fast, const Primitive& p, int y, int x0, int x1,
                  SpanAttributes* a) const {
    if (fast.flat && fast_span_fits(c, p.interp) && !p.line) {
      FastSpan fn = p.interp.flat_diffuse ? fast.flat : fast.gouraud;
      if (fn(c, p.interp, y, x0, x1)) return;
    }
    for (int x = x0; x < x1; x += kSpanChunk) {
      shade_span_generic(c, p.interp, y, x, std::min(kSpanChunk, x1 - x), a);
    }
  }

  void triangle_span(const PipelineConfig& c, const FastSpans& fast, const Primitive& p, int y,
                     SpanAttributes* a) const {
    int x0, x1;
    if (triangle_row(p, c.clip, y, &x0, &x1)) shade_span(c, fast, p, y, x0, x1, a);
  }

  // Rows [row0, row1) of the draw's primitives, in order.
  void fill_rows(const FrameDraw& d, int row0, int row1, SpanAttributes* a) const {
    const PipelineConfig& c = configs[d.config];
    const std::vector<Primitive>& list = frame.primitives;
    for (size_t i = d.first; i < d.end; ++i) {
      const Primitive& p = list[i];
      if (p.partner || p.y_end <= row0 || p.y_begin >= row1) continue;
      if (p.line) {
        for (uint32_t k = 0; k < p.span_count; ++k) {
          const LineSpan& s = frame.spans[p.span_first + k];
          if (s.y >= row0 && s.y < row1) shade_span(c, d.fast, p, s.y, s.x0, s.x1, a);
        }
        continue;
      }
      const int y1 = std::min(p.y_end, row1);
      if (p.rectangle) {
        // The two triangles cover apart, so filling one row of both before the next row
        // leaves every pixel as filling one triangle after the other would.
        const Primitive& partner = list[i + 1];
        for (int y = std::max(p.y_begin, row0); y < y1; ++y) {
          int x0, x1;
          if (rectangle_row(c, p, partner, y, &x0, &x1)) {
            shade_span(c, d.fast, p, y, x0, x1, a);
          } else {
            triangle_span(c, d.fast, p, y, a);
            triangle_span(c, d.fast, partner, y, a);
          }
        }
        continue;
      }
      for (int y = std::max(p.y_begin, row0); y < y1; ++y) triangle_span(c, d.fast, p, y, a);
    }
  }

  // Rows [strip * kStripRows, (strip + 1) * kStripRows) of every recorded draw, in order.
  void fill_strip(int strip) const {
    SpanAttributes a;
    const int row0 = strip * kStripRows, row1 = row0 + kStripRows;
    for (const FrameDraw& d : draws) {
      if (d.y_end > row0 && d.y_begin < row1) fill_rows(d, row0, row1, &a);
    }
  }

  // The config slot of the draw being recorded, with its palettes copied into the frame.
  size_t keep_config() {
    if (config_count == configs.size()) configs.emplace_back();
    PipelineConfig& kept = configs[config_count];
    kept = config;
    for (int s = 0; s < kept.stage_count; ++s) {
      TextureView& t = kept.stages[s].texture;
      if (!kept.stages[s].samples || !t.palette) continue;
      if (palette_count == palettes.size()) palettes.emplace_back();
      std::copy(t.palette, t.palette + 256, palettes[palette_count].begin());
      t.palette = palettes[palette_count++].data();
    }
    return config_count++;
  }

  // Whether the draw being recorded must not share a flush with the recorded ones: it draws
  // onto another target, or reads the recorded one.
  bool needs_flush_before() const {
    if (draws.empty()) return false;
    const TargetView& recorded = configs[draws.front().config].target;
    return recorded.bits != config.target.bits || samples(config, recorded);
  }

  void append_draw() {
    FrameDraw d;
    d.config = keep_config();
    d.fast = specialised ? select_fast_spans(configs[d.config]) : FastSpans();
    d.first = frame.primitives.size();
    const uint32_t span_base = static_cast<uint32_t>(frame.spans.size());
    d.y_begin = scratch.primitives.front().y_begin;
    d.y_end = d.y_begin;
    for (Primitive& p : scratch.primitives) {
      if (p.line) p.span_first += span_base;
      d.y_begin = std::min(d.y_begin, p.y_begin);
      d.y_end = std::max(d.y_end, p.y_end);
    }
    frame.primitives.insert(frame.primitives.end(), scratch.primitives.begin(), scratch.primitives.end());
    frame.spans.insert(frame.spans.end(), scratch.spans.begin(), scratch.spans.end());
    frame.pixel_estimate += scratch.pixel_estimate;
    d.end = frame.primitives.size();
    if (draws.empty()) {
      y_begin = d.y_begin;
      y_end = d.y_end;
    } else {
      y_begin = std::min(y_begin, d.y_begin);
      y_end = std::max(y_end, d.y_end);
    }
    draws.push_back(d);
  }

  void clear_frame() {
    draws.clear();
    frame.primitives.clear();
    frame.spans.clear();
    frame.pixel_estimate = 0;
    config_count = palette_count = 0;
  }

  void flush() {
    if (draws.empty()) return;
    const int first = y_begin / kStripRows, strips = (y_end - 1) / kStripRows - first + 1;
    if (pool->size() == 1 || frame.pixel_estimate < kPixelsWorthThreads) {
      for (int k = 0; k < strips; ++k) fill_strip(first + k);
    } else {
      pool->run(strips, [this, first](int k) { fill_strip(first + k); });
    }
    clear_frame();
  }
};

Rasterizer::Rasterizer(int threads) : impl_(new Impl()) {
  impl_->set_threads(threads > 0 ? threads : default_thread_count());
}

Rasterizer::~Rasterizer() = default;

int Rasterizer::threads() const { return impl_->pool->size(); }
void Rasterizer::set_threads(int threads) {
  impl_->flush();
  impl_->set_threads(threads > 0 ? threads : default_thread_count());
}
void Rasterizer::set_specialised_spans(bool on) {
  impl_->flush();
  impl_->specialised = on;
}
const std::string& Rasterizer::last_refusal() const { return impl_->config.refusal; }
bool Rasterizer::pending() const { return !impl_->draws.empty(); }
void Rasterizer::flush() { impl_->flush(); }

DrawStatus Rasterizer::draw(const DrawCall& call) {
  const DrawStatus status = record(call);
  flush();
  return status;
}

DrawStatus Rasterizer::record(const DrawCall& call) {
  Impl& im = *impl_;
  if (!call.state) return DrawStatus::kRefused;
  build_pipeline(call, &im.config);
  if (im.config.refused) return DrawStatus::kRefused;
  const Rect& clip = im.config.clip;
  if (clip.left >= clip.right || clip.top >= clip.bottom) return DrawStatus::kDrawn;
  build_geometry(call, im.config, &im.geometry);
  setup_primitives(im.config, im.geometry, &im.scratch, im.specialised);
  if (im.scratch.primitives.empty()) return DrawStatus::kDrawn;
  if (im.needs_flush_before()) im.flush();
  im.append_draw();
  // A draw reading its own target is filled alone, so no later draw writes what it reads.
  if (samples(im.config, im.config.target)) im.flush();
  return DrawStatus::kDrawn;
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
