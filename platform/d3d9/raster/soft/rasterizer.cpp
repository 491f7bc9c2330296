#include "platform/d3d9/raster/soft/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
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
#include "platform/d3d9/raster/soft/span_counts.h"
#include "platform/d3d9/raster/soft/spin_wait.h"

namespace platform {
namespace d3d9 {
namespace soft {
namespace {

// Below this many pixels a flush is filled on the calling thread: waking the others costs more.
constexpr uint64_t kPixelsWorthThreads = 4096;
// Draws shown to the streaming workers together.
constexpr size_t kPublishedTogether = 8;
// Draws of this many primitives or more are set up once for all threads (see DrawSetup); a
// smaller one by each thread that needs it, for itself (see ThreadSetups).
constexpr uint32_t kSharedPrimitives = 8;
// Pauses a streaming worker with nothing to fill takes before it leaves the rest to the flush.
constexpr int kStreamPauses = 256;
constexpr uint32_t kNoState = UINT32_MAX;

using Palette = std::array<PaletteEntry, 256>;

}  // namespace

// Rasterizer::Impl has external linkage, so the types it holds need it too (GCC warns when a
// batch includes this file); the namespace keeps their names apart from other files'.
namespace rasterizer_detail {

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
  int y_begin = 0, y_end = 0;  // rows it may touch, known before it is set up
  bool shared = false;         // set up once for all threads
};

// A large draw's primitives, set up once by the first thread that needs them, while the others
// set up later ones. Setting it up again on every thread reaching it would cost more than
// passing its primitives between the cores.
struct DrawSetup {
  std::atomic<uint32_t> ready{0};  // the frame it was set up in
  int y_begin = 0, y_end = 0;      // rows its primitives reach
};

// What one thread set up of the frame's small draws, for itself: the ones that reach its
// strips. Kept apart per thread, so their primitives are written and read in one core's cache,
// and no thread waits for another's.
struct alignas(64) ThreadSetups {
  struct Entry {
    PrimitiveList list;
    uint32_t frame = 0;        // the frame it was set up in
    int y_begin = 0, y_end = 0;  // rows its primitives reach
  };
  std::vector<Entry> entries;  // entry i: draw i's
  Geometry geometry;
  // The configs of the draws last filled, kept between strips: copied again only when a draw
  // has a config neither holds (`base`, of frame `base_frame`). Draws in a row often take turns
  // with two (every so many drawn additively, say).
  PipelineConfig local[2];
  uint32_t base[2] = {UINT32_MAX, UINT32_MAX}, base_frame = 0;
  int older = 0;  // the slot to copy the next config into
  PipelineConfig scratch;  // a large draw's config while this thread sets it up for all
  std::atomic<uint64_t> strips_filled{0};  // written by this thread only
};

}  // namespace rasterizer_detail

namespace {

using rasterizer_detail::DrawSetup;
using rasterizer_detail::FrameDraw;
using rasterizer_detail::ThreadSetups;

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

// Where a draw may put pixels: the box of its pre-transformed positions (a row wider on each
// side than they reach, beyond any rounding of snapping and the fill rules), or the clip
// rectangle.
struct DrawBox {
  int top = 0, bottom = 0;  // rows
  uint64_t pixels = 0;
};

DrawBox draw_box(const DrawCall& call, uint32_t count, const PipelineConfig& config) {
  const Rect& clip = config.clip;
  double left = clip.left, top = clip.top, right = clip.right, bottom = clip.bottom;
  if (config.pretransformed && count > 0 && call.stride >= 8) {
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    bool finite = true;
    for (uint32_t i = 0; i < count; ++i) {
      float xy[2];
      std::memcpy(xy, call.vertices + static_cast<size_t>(i) * call.stride, sizeof xy);
      finite = finite && std::isfinite(xy[0]) && std::isfinite(xy[1]);
      x0 = std::min(x0, double(xy[0]));
      x1 = std::max(x1, double(xy[0]));
      y0 = std::min(y0, double(xy[1]));
      y1 = std::max(y1, double(xy[1]));
    }
    if (finite) {  // else the clip rectangle stands
      left = std::max(left, std::floor(x0) - 1);
      right = std::min(right, std::ceil(x1) + 2);
      top = std::max(top, std::floor(y0) - 1);
      bottom = std::min(bottom, std::ceil(y1) + 2);
    }
  }
  DrawBox box;
  if (!(left < right && top < bottom)) return box;
  box.top = static_cast<int>(top);
  box.bottom = static_cast<int>(bottom);
  box.pixels = static_cast<uint64_t>((right - left) * (bottom - top));
  return box;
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
  // Read by every thread while a frame is filled, written only between frames (or with the
  // stream ended), so these lines stay in every core's cache.
  std::unique_ptr<BandPool> pool;
  uint64_t retired_strips = 0, retired_worker_strips = 0;  // by threads no longer in the pool
  bool specialised = true;
  uint32_t frames = 0;  // numbers the frames, so no draw's mark needs clearing between them
  // The recorded frame. Storage only grows, so a frame like the last records without
  // allocating; what the flush reads is counted apart from its storage.
  std::vector<PipelineConfig> configs;
  std::vector<TextureView> textures;
  std::vector<DrawState> states;
  std::vector<uint8_t> vertex_bytes, index_bytes;
  std::vector<FrameDraw> draws;
  std::vector<std::unique_ptr<ThreadSetups>> thread_setups;  // entry t: thread t's (the caller's is 0)
  // The large draws: their numbers in order, and entry i of these two for draw i.
  std::vector<uint32_t> shared_draws;
  std::unique_ptr<DrawSetup[]> setups;
  size_t setup_capacity = 0;
  std::vector<PrimitiveList> outputs;

  // The stream: while a frame is recorded, each worker of the pool fills its own strips of the
  // target with the draws recorded so far; the flush fills what is left. The recording thread
  // only appends past `published`, and ends the stream before storage the workers read moves.
  int stream_strips = 0;
  std::vector<uint32_t> strip_done;  // per strip, the draws filled (its worker's, then the flush's)
  std::function<void(int)> stream_task = [this](int worker) { stream_(worker); };

  // Written by the recording thread with every draw: lines of their own.
  alignas(64) PipelineConfig config;  // the draw being recorded
  std::string refusal;                // why the last refused draw was refused
  std::deque<Palette> palettes;       // kept draws point into it: entries never move
  size_t draw_count = 0, config_count = 0, texture_count = 0, state_count = 0, vertex_used = 0, index_used = 0,
         palette_count = 0, shared_count = 0;
  int rows_begin = 0, rows_end = 0;  // the clip rectangles' rows
  uint64_t pixel_estimate = 0;
  bool sharing = true;     // frames worth threads are lent the pool's workers
  bool streaming = false;  // the workers are in stream_()
  bool streamed = false;   // this frame streamed: strip_done covers the target's strips

  alignas(64) std::atomic<size_t> next_shared{0};  // the next large draw no thread has begun to set up
  alignas(64) std::atomic<size_t> published{0};   // draws whose records are complete
  std::atomic<size_t> shared_published{0};        // large ones among them
  alignas(64) std::atomic<bool> closing{false};

  ~Impl() { end_stream_(); }

  // By every thread, or by the workers only (the caller's is thread 0).
  uint64_t strips_filled(bool workers) const {
    uint64_t sum = workers ? retired_worker_strips : retired_strips;
    for (size_t t = workers ? 1 : 0; t < thread_setups.size(); ++t)
      sum += thread_setups[t]->strips_filled.load(std::memory_order_relaxed);
    return sum;
  }

  void set_threads(int n) {
    end_stream_();
    retired_strips = strips_filled(false);
    retired_worker_strips = strips_filled(true);
    pool.reset();
    pool.reset(new BandPool(n, true));
    thread_setups.clear();
    for (int t = 0; t < n; ++t) thread_setups.emplace_back(new ThreadSetups());
  }

  // ---- recording ------------------------------------------------------------------------------

  // Whether the draw being recorded must not share a flush with the recorded ones: it draws
  // onto another target, or reads the recorded one.
  bool needs_flush_before() const {
    if (draw_count == 0) return false;
    const TargetView& recorded = configs[draws.front().config].target;
    return recorded.bits != config.target.bits || samples(config, recorded);
  }

  // Makes `v` hold at least `needed` entries; entries move, so the stream ends first.
  template <typename T>
  void grow_(std::vector<T>* v, size_t needed) {
    if (v->size() >= needed) return;
    end_stream_();
    v->resize(std::max(2 * v->size(), needed));
  }

  // Appends `bytes` from `from` to `to`, whose size is counted apart in `*used`.
  void append_bytes_(std::vector<uint8_t>* to, size_t* used, const void* from, size_t bytes) {
    grow_(to, *used + bytes);
    if (bytes) std::memcpy(to->data() + *used, from, bytes);
    *used += bytes;
  }

  // Room for the shared set-up of draw `draw_count`, marks kept; entries move, so the stream
  // ends first.
  void grow_setups_() {
    if (setup_capacity > draw_count) return;
    end_stream_();
    const size_t capacity = std::max(2 * setup_capacity, draw_count + 1);
    std::unique_ptr<DrawSetup[]> grown(new DrawSetup[capacity]);
    for (size_t i = 0; i < setup_capacity; ++i) {
      grown[i].ready.store(setups[i].ready.load(std::memory_order_relaxed), std::memory_order_relaxed);
      grown[i].y_begin = setups[i].y_begin;
      grown[i].y_end = setups[i].y_end;
    }
    setups = std::move(grown);
    setup_capacity = capacity;
  }

  // A frame begins with its first draw.
  void open_frame_() {
    if (++frames == 0) {  // after 2^32 frames: marks of the first could match again
      for (auto& t : thread_setups) {
        for (ThreadSetups::Entry& e : t->entries) e.frame = 0;
        t->base_frame = 0;
      }
      for (size_t i = 0; i < setup_capacity; ++i) setups[i].ready.store(0, std::memory_order_relaxed);
      frames = 1;
    }
    next_shared.store(0, std::memory_order_relaxed);
  }

  // Keeps the draw being recorded. Draws in a row differ mostly in their textures, so the
  // textures are kept apart and equal configs (and device states) are kept once.
  void append_draw(const DrawCall& call) {
    if (draw_count == 0) open_frame_();
    FrameDraw d;
    d.fast = specialised ? select_fast_spans(config) : FastSpans();

    // Palettes are copied: the caller may change its own after the draw.
    d.textures = static_cast<uint32_t>(texture_count);
    grow_(&textures, texture_count + kStages);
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
    // Draws in a row often take turns with two configs (every so many drawn additively, say):
    // the one before the last is kept once too.
    size_t same = config_count;
    for (size_t back = 1; back <= 2 && back <= config_count; ++back) {
      if (std::memcmp(&configs[config_count - back], &config, sizeof config) == 0) {
        same = config_count - back;
        break;
      }
    }
    if (same == config_count) {
      const bool first = config_count == 0;
      grow_(&configs, config_count + 1);
      std::memcpy(static_cast<void*>(&configs[config_count++]), &config, sizeof config);
      rows_begin = first ? config.clip.top : std::min(rows_begin, config.clip.top);
      rows_end = first ? config.clip.bottom : std::max(rows_end, config.clip.bottom);
    }
    d.config = static_cast<uint32_t>(same);

    if (!config.pretransformed) {
      static_assert(std::is_trivially_copyable<DrawState>::value, "a device state is plain bytes");
      if (state_count == 0 || std::memcmp(&states[state_count - 1], call.state, sizeof(DrawState)) != 0) {
        grow_(&states, state_count + 1);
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
    const DrawBox box = draw_box(call, count, config);
    d.y_begin = box.top;
    d.y_end = box.bottom;
    pixel_estimate += box.pixels;
    d.vertex_offset = vertex_used;
    append_bytes_(&vertex_bytes, &vertex_used, call.vertices, static_cast<size_t>(count) * call.stride);
    // A stride shorter than the format reads past the last vertex; those bytes read as zeros.
    const size_t size = fvf_layout(call.fvf).size;
    if (count && size > call.stride) {
      const std::vector<uint8_t> zeros(size - call.stride, 0);
      append_bytes_(&vertex_bytes, &vertex_used, zeros.data(), zeros.size());
    }
    index_used = (index_used + 3) & ~size_t(3);  // 32-bit indices after 16-bit ones stay aligned
    d.index_offset = index_used;
    if (d.indexed) {
      const size_t bytes = static_cast<size_t>(needed) * (call.indices_32bit ? 4 : 2);
      append_bytes_(&index_bytes, &index_used, call.indices, bytes);
    }
    d.shared = d.primitive_count >= kSharedPrimitives;
    if (d.shared) {
      grow_(&shared_draws, shared_count + 1);
      shared_draws[shared_count++] = static_cast<uint32_t>(draw_count);
      grow_(&outputs, draw_count + 1);
      grow_setups_();
    }
    grow_(&draws, draw_count + 1);
    draws[draw_count++] = d;
    if (draw_count % kPublishedTogether == 0) publish_();
  }

  // Shows the workers every draw recorded. Draws are shown a few at a time: the line holding
  // the count, and the records being written, then pass between the cores less often. A worker
  // that has left the stream is not called back: that would cost the recording thread more than
  // the worker gains.
  void publish_() {
    shared_published.store(shared_count, std::memory_order_release);
    published.store(draw_count, std::memory_order_release);
  }

  void clear_frame() {
    draw_count = config_count = texture_count = state_count = vertex_used = index_used = palette_count = 0;
    shared_count = 0;
    published.store(0, std::memory_order_relaxed);
    shared_published.store(0, std::memory_order_relaxed);
    pixel_estimate = 0;
    streamed = false;
  }

  // ---- streaming ------------------------------------------------------------------------------

  // Lends the workers to the frame once it holds enough pixels to be worth them.
  void begin_stream_() {
    if (!sharing || streaming || pool->active() < 2 || pixel_estimate < kPixelsWorthThreads) return;
    const int height = configs[draws[0].config].target.height;
    if (height <= kStripRows) return;
    if (!streamed) {
      stream_strips = (height + kStripRows - 1) / kStripRows;
      if (strip_done.size() < static_cast<size_t>(stream_strips)) strip_done.resize(static_cast<size_t>(stream_strips));
      std::fill(strip_done.begin(), strip_done.begin() + stream_strips, 0u);
      streamed = true;
    }
    closing.store(false, std::memory_order_relaxed);
    streaming = true;
    pool->begin_background(stream_task);
  }

  void end_stream_() {
    if (!streaming) return;
    closing.store(true, std::memory_order_release);
    pool->end_background();
    streaming = false;
  }

  // A worker's part of the stream: its strips, brought up to the draws published, until the
  // stream closes.
  void stream_(int worker) {
    int begin, end;
    pool->worker_share(stream_strips, worker, &begin, &end);
    for (int polls = 0;;) {
      if (closing.load(std::memory_order_acquire)) return;
      const size_t limit = published.load(std::memory_order_acquire);
      bool filled = false;
      for (int k = begin; k < end; ++k) {
        if (strip_done[k] >= limit) continue;
        strip_done[k] = static_cast<uint32_t>(fill_strip(k, strip_done[k], limit, worker, &closing));
        filled = true;
        if (closing.load(std::memory_order_relaxed)) return;
      }
      if (filled || claim_shared_(worker)) {
        polls = 0;
        continue;
      }
      // Draws come slowly: what is recorded from here on waits for the flush. The worker leaves
      // rather than sleeping until then, so the flush need not wait for it to wake.
      if (++polls >= kStreamPauses) return;
      cpu_relax();
    }
  }

  // ---- filling --------------------------------------------------------------------------------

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

  // draw_config in whichever of `t`'s two slots holds the draw's config, or the older one.
  const PipelineConfig& recent_config_(const FrameDraw& d, ThreadSetups* t) const {
    const int k = t->base[0] == d.config ? 0 : t->base[1] == d.config ? 1 : t->older;
    t->older = 1 - k;
    return draw_config(d, &t->local[k], &t->base[k]);
  }

  // Draw i's primitives into `*out` with `c`, its config; [*top, *bottom) gets the rows they
  // reach.
  void build_primitives_(size_t i, const PipelineConfig& c, Geometry* geometry, PrimitiveList* out, int* top,
                         int* bottom) const {
    const FrameDraw& d = draws[i];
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
    build_geometry(call, c, geometry);
    out->primitives.clear();
    out->spans.clear();
    out->pixel_estimate = 0;
    setup_primitives(c, *geometry, out, specialised);
    *top = *bottom = 0;
    if (!out->primitives.empty()) {
      *top = out->primitives.front().y_begin;
      *bottom = out->primitives.front().y_end;
      for (const Primitive& p : out->primitives) {
        *top = std::min(*top, p.y_begin);
        *bottom = std::max(*bottom, p.y_end);
      }
    }
  }

  // Small draw i's primitives (with `c`, its config) as the thread owning `t` set them up in
  // this frame, setting them up now if it has not.
  const ThreadSetups::Entry& set_up(ThreadSetups* t, size_t i, const PipelineConfig& c) {
    if (t->entries.size() <= i) t->entries.resize(std::max(2 * t->entries.size(), i + 1));
    ThreadSetups::Entry& e = t->entries[i];
    if (e.frame != frames) {
      build_primitives_(i, c, &t->geometry, &e.list, &e.y_begin, &e.y_end);
      e.frame = frames;
    }
    return e;
  }

  // Sets up, on thread `thread`, the next published large draw no thread has begun; false when
  // there is none.
  bool claim_shared_(int thread) {
    const size_t limit = shared_published.load(std::memory_order_acquire);
    // Looked at before taking, so waiting threads do not fight over the counter's line.
    size_t next = next_shared.load(std::memory_order_relaxed);
    while (next < limit) {
      if (next_shared.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {
        ThreadSetups* t = thread_setups[static_cast<size_t>(thread)].get();
        const size_t i = shared_draws[next];
        uint32_t base = kNoState;
        const PipelineConfig& c = draw_config(draws[i], &t->scratch, &base);
        DrawSetup& s = setups[i];
        build_primitives_(i, c, &t->geometry, &outputs[i], &s.y_begin, &s.y_end);
        s.ready.store(frames, std::memory_order_release);
        return true;
      }
    }
    return false;
  }

  // Large draw i once it is set up; meanwhile thread `thread` sets up later ones.
  const DrawSetup& wait_shared_(int thread, size_t i) {
    const DrawSetup& s = setups[i];
    for (int waits = 0; s.ready.load(std::memory_order_acquire) != frames;) {
      if (!claim_shared_(thread)) spin_wait(++waits);
    }
    return s;
  }

  void shade_span(const PipelineConfig& c, const FastSpans& fast, const Primitive& p, int y, int x0, int x1,
                  SpanAttributes* a) const {
    if (fast.flat && fast_span_fits(c, p.interp) && !p.line) {
      FastSpan fn = p.interp.flat_diffuse ? fast.flat : fast.gouraud;
      if (fn(c, p.interp, y, x0, x1)) return;
    }
    count_generic(c, p.interp, p.line, x1 - x0);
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

  // Rows [strip * kStripRows, (strip + 1) * kStripRows) of draws [from, to), in order, on
  // thread `thread`, or up to the draw at which `*stop` was seen set. Returns the draw it
  // stopped before.
  size_t fill_strip(int strip, size_t from, size_t to, int thread, const std::atomic<bool>* stop = nullptr) {
    ThreadSetups* t = thread_setups[static_cast<size_t>(thread)].get();
    t->strips_filled.store(t->strips_filled.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return fill_strip_(t, strip, from, to, thread, stop);
  }

  size_t fill_strip_(ThreadSetups* t, int strip, size_t from, size_t to, int thread, const std::atomic<bool>* stop) {
    if (t->base_frame != frames) {  // config numbers start again with every frame
      t->base[0] = t->base[1] = kNoState;
      t->base_frame = frames;
    }
    SpanAttributes a;
    const int row0 = strip * kStripRows, row1 = row0 + kStripRows;
    for (size_t i = from; i < to; ++i) {
      if (stop && stop->load(std::memory_order_relaxed)) return i;
      const FrameDraw& d = draws[i];
      if (d.y_end <= row0 || d.y_begin >= row1) continue;  // skipped without setting it up
      if (d.shared) {
        const DrawSetup& shared = wait_shared_(thread, i);
        if (shared.y_end <= row0 || shared.y_begin >= row1) continue;
        fill_rows(recent_config_(d, t), d.fast, outputs[i], row0, row1, &a);
        continue;
      }
      const PipelineConfig& c = recent_config_(d, t);
      const ThreadSetups::Entry& own = set_up(t, i, c);
      if (own.y_end <= row0 || own.y_begin >= row1) continue;
      fill_rows(c, d.fast, own.list, row0, row1, &a);
    }
    return to;
  }

  DrawStatus record(const DrawCall& call, bool stream);

  void flush() {
    const size_t n = draw_count;
    if (n == 0) return;
    end_stream_();
    shared_published.store(shared_count, std::memory_order_relaxed);
    published.store(n, std::memory_order_relaxed);
    if (streamed) {
      // What the stream left, by the same workers, strip for strip.
      pool->run(stream_strips, [this, n](int k, int thread) { fill_strip(k, strip_done[k], n, thread); }, false);
    } else if (rows_end > rows_begin) {
      // Through the pool even while it lends no worker (it then fills the strips on this thread),
      // so that it sees the runs on time and takes its workers back after a busy spell.
      const bool threads = sharing && pool->size() > 1 && rows_end - rows_begin > kStripRows &&
                           pixel_estimate >= kPixelsWorthThreads;
      const int first = rows_begin / kStripRows, strips = (rows_end - 1) / kStripRows - first + 1;
      if (threads) {
        pool->run(strips, [this, first, n](int k, int thread) { fill_strip(first + k, 0, n, thread); });
      } else {
        for (int k = 0; k < strips; ++k) fill_strip(first + k, 0, n, 0);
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
void Rasterizer::set_sharing(bool on) {
  impl_->flush();
  impl_->sharing = on;
}
bool Rasterizer::sharing() const { return impl_->sharing; }
uint64_t Rasterizer::strips_filled() const { return impl_->strips_filled(false); }
uint64_t Rasterizer::worker_strips_filled() const { return impl_->strips_filled(true); }
const std::string& Rasterizer::last_refusal() const { return impl_->refusal; }
bool Rasterizer::pending() const { return impl_->draw_count > 0; }
void Rasterizer::flush() { impl_->flush(); }

DrawStatus Rasterizer::draw(const DrawCall& call) {
  const DrawStatus status = impl_->record(call, false);
  flush();
  return status;
}

DrawStatus Rasterizer::record(const DrawCall& call) { return impl_->record(call, true); }

DrawStatus Rasterizer::Impl::record(const DrawCall& call, bool stream) {
  if (!call.state) return DrawStatus::kRefused;
  build_pipeline(call, &config, &refusal);
  if (config.refused) return DrawStatus::kRefused;
  const Rect& clip = config.clip;
  if (clip.left >= clip.right || clip.top >= clip.bottom) return DrawStatus::kDrawn;
  if (vertices_needed(call.type, call.primitive_count) == 0) return DrawStatus::kDrawn;
  if (needs_flush_before()) flush();
  // Whether it reads its own target, asked before its textures move out of the config.
  const bool reads_target = samples(config, config.target);
  append_draw(call);
  // A draw reading its own target is filled alone, so no later draw writes what it reads.
  if (reads_target) {
    flush();
  } else if (stream) {
    begin_stream_();
  }
  return DrawStatus::kDrawn;
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
