#include "platform/d3d9/raster/soft/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/d3d9/fvf.h"
#include "platform/d3d9/raster/soft/band_pool.h"
#include "platform/d3d9/raster/soft/fast_spans.h"
#include "platform/d3d9/raster/soft/geometry.h"
#include "platform/d3d9/raster/soft/pipeline.h"
#include "platform/d3d9/raster/soft/primitive_setup.h"
#include "platform/d3d9/raster/soft/shader.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FH_CPU_RELAX() _mm_pause()
#else
#define FH_CPU_RELAX() std::this_thread::yield()
#endif

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// Below this many pixels a flush is filled on the calling thread: waking the others costs more.
constexpr uint64_t kPixelsWorthThreads = 4096;
constexpr uint32_t kNoState = UINT32_MAX;

using Palette = std::array<PaletteEntry, 256>;

// A recorded draw as its caller made it: its states, textures and a copy of its vertices and
// indices. Written by the recording thread.
struct FrameDraw {
  uint32_t config = 0;    // index into the frame's configs (textures left out)
  uint32_t textures = 0;  // index of its stage 0 view in the frame's textures
  uint32_t state = kNoState;  // index into the frame's device states, for transformed vertices
  FastSpans fast;
  PrimitiveType type = PrimitiveType::kTriangleList;
  uint32_t primitive_count = 0, fvf = 0, stride = 0, vertex_count = 0;
  bool indexed = false, indices_32bit = false;
  size_t vertex_offset = 0, index_offset = 0;  // into the frame's vertex and index bytes
};

// A draw's primitives: set up during the flush by the first thread that needs them.
struct DrawSetup {
  std::atomic<uint32_t> ready{0};  // the number of the flush it was set up for
  int y_begin = 0, y_end = 0;  // rows that may hold pixels; equal when none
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

// Pixels a draw may cover: the box of its pre-transformed positions, or the clip rectangle.
uint64_t estimate_pixels(const DrawCall& call, uint32_t count, const PipelineConfig& config) {
  const Rect& clip = config.clip;
  double left = clip.left, top = clip.top, right = clip.right, bottom = clip.bottom;
  if (config.pretransformed && count > 0 && call.stride >= 8) {
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (uint32_t i = 0; i < count; ++i) {
      float xy[2];
      std::memcpy(xy, call.vertices + static_cast<size_t>(i) * call.stride, sizeof xy);
      x0 = std::min(x0, double(xy[0]));  // NaN leaves the box as it was: then the clip counts
      x1 = std::max(x1, double(xy[0]));
      y0 = std::min(y0, double(xy[1]));
      y1 = std::max(y1, double(xy[1]));
    }
    left = std::max(left, std::floor(x0));
    right = std::min(right, std::ceil(x1) + 1);
    top = std::max(top, std::floor(y0));
    bottom = std::min(bottom, std::ceil(y1) + 1);
  }
  if (!(left < right && top < bottom)) return 0;
  return static_cast<uint64_t>((right - left) * (bottom - top));
}

// Appends `bytes` from `from` to `to`, whose size is counted apart in `*used` (never shrinks).
void append_bytes(std::vector<uint8_t>* to, size_t* used, const void* from, size_t bytes) {
  if (to->size() < *used + bytes) to->resize(std::max(2 * to->size(), *used + bytes));
  if (bytes) std::memcpy(to->data() + *used, from, bytes);
  *used += bytes;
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
  std::string refusal;     // why the last refused draw was refused
  PipelineConfig config;   // the draw being recorded

  // The recorded frame. Storage only grows, so a frame like the last records without
  // allocating; what the flush reads is counted apart from its storage.
  std::vector<PipelineConfig> configs;
  std::vector<TextureView> textures;
  std::vector<DrawState> states;
  std::vector<uint8_t> vertex_bytes, index_bytes;
  std::deque<Palette> palettes;  // kept draws point into it: entries never move
  std::vector<FrameDraw> draws;
  size_t config_count = 0, texture_count = 0, state_count = 0, vertex_used = 0, index_used = 0,
         palette_count = 0;
  int rows_begin = 0, rows_end = 0;  // the clip rectangles' rows
  uint64_t pixel_estimate = 0;

  // Set up during the flush; entry i belongs to draw i.
  std::unique_ptr<DrawSetup[]> setups;
  size_t setup_capacity = 0;
  std::vector<PrimitiveList> outputs;
  std::atomic<size_t> next_setup{0};  // the next draw no thread has begun to set up
  uint32_t flushes = 0;  // numbers the flushes, so no draw's mark needs clearing between them

  void set_threads(int n) {
    pool.reset();
    pool.reset(new BandPool(n));
  }

  // ---- recording ------------------------------------------------------------------------------

  // Whether the draw being recorded must not share a flush with the recorded ones: it draws
  // onto another target, or reads the recorded one.
  bool needs_flush_before() const {
    if (draws.empty()) return false;
    const TargetView& recorded = configs[draws.front().config].target;
    return recorded.bits != config.target.bits || samples(config, recorded);
  }

  // Keeps the draw being recorded. Draws in a row differ mostly in their textures, so the
  // textures are kept apart and equal configs (and device states) are kept once.
  void append_draw(const DrawCall& call) {
    FrameDraw d;
    d.fast = specialised ? select_fast_spans(config) : FastSpans();

    // Palettes are copied: the caller may change its own after the draw.
    d.textures = static_cast<uint32_t>(texture_count);
    if (textures.size() < texture_count + kStages) textures.resize(2 * (texture_count + kStages));
    for (int s = 0; s < config.stage_count; ++s) {
      TextureView& t = config.stages[s].texture;
      if (config.stages[s].samples && t.palette) {
        if (palette_count == palettes.size()) palettes.emplace_back();
        std::copy(t.palette, t.palette + 256, palettes[palette_count].begin());
        t.palette = palettes[palette_count++].data();
      }
      textures[texture_count++] = t;
      t = TextureView();
    }
    const bool first = draws.empty();
    if (first || std::memcmp(&configs[config_count - 1], &config, sizeof config) != 0) {
      if (configs.size() == config_count) configs.resize(2 * config_count + 1);
      std::memcpy(static_cast<void*>(&configs[config_count++]), &config, sizeof config);
      rows_begin = first ? config.clip.top : std::min(rows_begin, config.clip.top);
      rows_end = first ? config.clip.bottom : std::max(rows_end, config.clip.bottom);
    }
    d.config = static_cast<uint32_t>(config_count - 1);

    if (!config.pretransformed) {
      static_assert(std::is_trivially_copyable<DrawState>::value, "a device state is plain bytes");
      if (state_count == 0 || std::memcmp(&states[state_count - 1], call.state, sizeof(DrawState)) != 0) {
        if (states.size() == state_count) states.resize(2 * state_count + 1);
        std::memcpy(static_cast<void*>(&states[state_count++]), call.state, sizeof(DrawState));
      }
      d.state = static_cast<uint32_t>(state_count - 1);
    }

    d.type = call.type;
    d.primitive_count = call.primitive_count;
    d.fvf = call.fvf;
    d.stride = call.stride;
    d.indexed = call.indices != nullptr;
    d.indices_32bit = call.indices_32bit;
    const uint32_t needed = vertices_needed(call.type, call.primitive_count);
    uint32_t count = call.vertex_count;
    if (!d.indexed) count = count == 0 ? needed : std::min(count, needed);
    if (!call.vertices || call.stride == 0) count = 0;
    d.vertex_count = count;
    pixel_estimate += estimate_pixels(call, count, config);
    d.vertex_offset = vertex_used;
    append_bytes(&vertex_bytes, &vertex_used, call.vertices, static_cast<size_t>(count) * call.stride);
    // A stride shorter than the format reads past the last vertex; those bytes read as zeros.
    const size_t size = fvf_layout(call.fvf).size;
    if (count && size > call.stride) {
      const std::vector<uint8_t> zeros(size - call.stride, 0);
      append_bytes(&vertex_bytes, &vertex_used, zeros.data(), zeros.size());
    }
    index_used = (index_used + 3) & ~size_t(3);  // 32-bit indices after 16-bit ones stay aligned
    d.index_offset = index_used;
    if (d.indexed) {
      append_bytes(&index_bytes, &index_used, call.indices, static_cast<size_t>(needed) * (call.indices_32bit ? 4 : 2));
    }
    draws.push_back(d);
  }

  void clear_frame() {
    draws.clear();
    config_count = texture_count = state_count = vertex_used = index_used = palette_count = 0;
    pixel_estimate = 0;
  }

  // ---- flushing -------------------------------------------------------------------------------

  // The draw's config with its own textures, in `*local`; `*base` names the config `*local`
  // was copied from, so draws in a row with one config copy it once.
  const PipelineConfig& draw_config(const FrameDraw& d, PipelineConfig* local, uint32_t* base) const {
    if (*base != d.config) {
      std::memcpy(static_cast<void*>(local), &configs[d.config], sizeof *local);
      *base = d.config;
    }
    for (int s = 0; s < local->stage_count; ++s) local->stages[s].texture = textures[d.textures + s];
    return *local;
  }

  // Sets up draw i's primitives from its recorded vertices. Any thread; each draw once.
  void set_up(size_t i) {
    static thread_local Geometry geometry;
    static thread_local PipelineConfig local;
    uint32_t base = kNoState;
    const FrameDraw& d = draws[i];
    const PipelineConfig& c = draw_config(d, &local, &base);
    DrawCall call;
    call.type = d.type;
    call.primitive_count = d.primitive_count;
    call.fvf = d.fvf;
    call.vertices = d.vertex_count ? vertex_bytes.data() + d.vertex_offset : nullptr;
    call.stride = d.stride;
    call.vertex_count = d.vertex_count;
    call.indices = d.indexed ? index_bytes.data() + d.index_offset : nullptr;
    call.indices_32bit = d.indices_32bit;
    static const DrawState kNone;
    call.state = d.state == kNoState ? &kNone : &states[d.state];
    call.target = c.target;
    build_geometry(call, c, &geometry);
    PrimitiveList& out = outputs[i];
    out.primitives.clear();
    out.spans.clear();
    out.pixel_estimate = 0;
    setup_primitives(c, geometry, &out, specialised);
    DrawSetup& s = setups[i];
    s.y_begin = s.y_end = 0;
    if (!out.primitives.empty()) {
      s.y_begin = out.primitives.front().y_begin;
      s.y_end = out.primitives.front().y_end;
      for (const Primitive& p : out.primitives) {
        s.y_begin = std::min(s.y_begin, p.y_begin);
        s.y_end = std::max(s.y_end, p.y_end);
      }
    }
    s.ready.store(flushes, std::memory_order_release);
  }

  // Returns once draw i is set up. Draws are taken in order; while draw i is being set up by
  // another thread, this one sets up later ones.
  const DrawSetup& wait_set_up(size_t i) {
    const DrawSetup& s = setups[i];
    for (int waits = 0; s.ready.load(std::memory_order_acquire) != flushes;) {
      // Looked at before taking, so waiting threads do not fight over the counter's line.
      const size_t next = next_setup.load(std::memory_order_relaxed) < draws.size()
                              ? next_setup.fetch_add(1, std::memory_order_relaxed)
                              : draws.size();
      if (next < draws.size()) {
        set_up(next);
      } else if (++waits < 256) {
        FH_CPU_RELAX();
      } else {
        std::this_thread::yield();  // its thread may be waiting for this core
      }
    }
    return s;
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

  // Rows [row0, row1) of a draw's primitives, in order.
  void fill_rows(const PipelineConfig& c, const FastSpans& fast, const PrimitiveList& list, int row0, int row1,
                 SpanAttributes* a) const {
    const std::vector<Primitive>& primitives = list.primitives;
    for (size_t i = 0; i < primitives.size(); ++i) {
      const Primitive& p = primitives[i];
      if (p.partner || p.y_end <= row0 || p.y_begin >= row1) continue;
      if (p.line) {
        for (uint32_t k = 0; k < p.span_count; ++k) {
          const LineSpan& s = list.spans[p.span_first + k];
          if (s.y >= row0 && s.y < row1) shade_span(c, fast, p, s.y, s.x0, s.x1, a);
        }
        continue;
      }
      const int y1 = std::min(p.y_end, row1);
      if (p.rectangle) {
        // The two triangles cover apart, so filling one row of both before the next row
        // leaves every pixel as filling one triangle after the other would.
        const Primitive& partner = primitives[i + 1];
        for (int y = std::max(p.y_begin, row0); y < y1; ++y) {
          int x0, x1;
          if (rectangle_row(c, p, partner, y, &x0, &x1)) {
            shade_span(c, fast, p, y, x0, x1, a);
          } else {
            triangle_span(c, fast, p, y, a);
            triangle_span(c, fast, partner, y, a);
          }
        }
        continue;
      }
      for (int y = std::max(p.y_begin, row0); y < y1; ++y) triangle_span(c, fast, p, y, a);
    }
  }

  // Rows [strip * kStripRows, (strip + 1) * kStripRows) of every recorded draw, in order.
  void fill_strip(int strip) {
    SpanAttributes a;
    PipelineConfig local;
    uint32_t base = kNoState;
    const int row0 = strip * kStripRows, row1 = row0 + kStripRows;
    for (size_t i = 0; i < draws.size(); ++i) {
      const DrawSetup& s = wait_set_up(i);
      if (s.y_end <= row0 || s.y_begin >= row1) continue;
      const FrameDraw& d = draws[i];
      fill_rows(draw_config(d, &local, &base), d.fast, outputs[i], row0, row1, &a);
    }
  }

  void flush() {
    const size_t n = draws.size();
    if (n == 0) return;
    if (setup_capacity < n) {
      setup_capacity = std::max(2 * setup_capacity, n);
      setups.reset(new DrawSetup[setup_capacity]);
    }
    if (outputs.size() < n) outputs.resize(std::max(2 * outputs.size(), n));
    if (++flushes == 0) {  // after 2^32 flushes: marks of the first could match again
      for (size_t i = 0; i < setup_capacity; ++i) setups[i].ready.store(0, std::memory_order_relaxed);
      flushes = 1;
    }
    next_setup.store(0, std::memory_order_relaxed);

    const bool threads =
        pool->size() > 1 && rows_end - rows_begin > kStripRows && pixel_estimate >= kPixelsWorthThreads;
    const int first = rows_begin / kStripRows, strips = (rows_end - 1) / kStripRows - first + 1;
    if (rows_end > rows_begin) {
      if (threads) {
        pool->run(strips, [this, first](int k) { fill_strip(first + k); });
      } else {
        for (int k = 0; k < strips; ++k) fill_strip(first + k);
      }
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
const std::string& Rasterizer::last_refusal() const { return impl_->refusal; }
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
  build_pipeline(call, &im.config, &im.refusal);
  if (im.config.refused) return DrawStatus::kRefused;
  const Rect& clip = im.config.clip;
  if (clip.left >= clip.right || clip.top >= clip.bottom) return DrawStatus::kDrawn;
  if (vertices_needed(call.type, call.primitive_count) == 0) return DrawStatus::kDrawn;
  if (im.needs_flush_before()) im.flush();
  // Whether it reads its own target, asked before its textures move out of the config.
  const bool reads_target = samples(im.config, im.config.target);
  im.append_draw(call);
  // A draw reading its own target is filled alone, so no later draw writes what it reads.
  if (reads_target) im.flush();
  return DrawStatus::kDrawn;
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
