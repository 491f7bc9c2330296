#include "platform/d3d9/raster/soft/rasterizer.h"

#include <algorithm>
#include <cstdlib>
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

// Below this many pixels a draw is filled on the calling thread: waking the others costs more.
constexpr uint64_t kPixelsWorthThreads = 4096;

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
  PipelineConfig config;
  Geometry geometry;
  PrimitiveList primitives;
  FastSpans fast;

  void set_threads(int n) {
    pool.reset();
    pool.reset(new BandPool(n));
  }

  void shade_span(const Primitive& p, int y, int x0, int x1, SpanAttributes* a) const {
    if (fast.flat && fast_span_fits(config, p.interp) && !p.line) {
      FastSpan fn = p.interp.flat_diffuse ? fast.flat : fast.gouraud;
      if (fn(config, p.interp, y, x0, x1)) return;
    }
    for (int x = x0; x < x1; x += kSpanChunk) {
      shade_span_generic(config, p.interp, y, x, std::min(kSpanChunk, x1 - x), a);
    }
  }

  // Rows [strip * kStripRows, (strip + 1) * kStripRows) of every primitive, in draw order.
  void fill_strip(int strip) const {
    SpanAttributes a;
    const Rect& clip = config.clip;
    const int row0 = strip * kStripRows, row1 = row0 + kStripRows;
    for (const Primitive& p : primitives.primitives) {
      if (p.y_end <= row0 || p.y_begin >= row1) continue;
      if (p.line) {
        for (uint32_t i = 0; i < p.span_count; ++i) {
          const LineSpan& s = primitives.spans[p.span_first + i];
          if (s.y >= row0 && s.y < row1) shade_span(p, s.y, s.x0, s.x1, &a);
        }
        continue;
      }
      const int y1 = std::min(p.y_end, row1);
      for (int y = std::max(p.y_begin, row0); y < y1; ++y) {
        int x0, x1;
        if (triangle_row(p, clip, y, &x0, &x1)) shade_span(p, y, x0, x1, &a);
      }
    }
  }
};

Rasterizer::Rasterizer(int threads) : impl_(new Impl()) {
  impl_->set_threads(threads > 0 ? threads : default_thread_count());
}

Rasterizer::~Rasterizer() = default;

int Rasterizer::threads() const { return impl_->pool->size(); }
void Rasterizer::set_threads(int threads) { impl_->set_threads(threads > 0 ? threads : default_thread_count()); }
void Rasterizer::set_specialised_spans(bool on) { impl_->specialised = on; }
const std::string& Rasterizer::last_refusal() const { return impl_->config.refusal; }

DrawStatus Rasterizer::draw(const DrawCall& call) {
  Impl& im = *impl_;
  if (!call.state) return DrawStatus::kRefused;
  build_pipeline(call, &im.config);
  if (im.config.refused) return DrawStatus::kRefused;
  const Rect& clip = im.config.clip;
  if (clip.left >= clip.right || clip.top >= clip.bottom) return DrawStatus::kDrawn;
  build_geometry(call, im.config, &im.geometry);
  setup_primitives(im.config, im.geometry, &im.primitives);
  if (im.primitives.primitives.empty()) return DrawStatus::kDrawn;
  im.fast = im.specialised ? select_fast_spans(im.config) : FastSpans();

  int y_begin = im.primitives.primitives.front().y_begin, y_end = y_begin;
  for (const Primitive& p : im.primitives.primitives) {
    y_begin = std::min(y_begin, p.y_begin);
    y_end = std::max(y_end, p.y_end);
  }
  const int first = y_begin / kStripRows, strips = (y_end - 1) / kStripRows - first + 1;
  if (im.pool->size() == 1 || im.primitives.pixel_estimate < kPixelsWorthThreads) {
    for (int k = 0; k < strips; ++k) im.fill_strip(first + k);
  } else {
    im.pool->run(strips, [&im, first](int k) { im.fill_strip(first + k); });
  }
  return DrawStatus::kDrawn;
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
