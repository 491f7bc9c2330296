/*
 * Decides for each write submitted to a render target whether the caller must perform it now or
 * whether it can be held back as a recorded op and compared with the segment before. submit
 * gathers ops in a per-target Record; settle closes the segment by reusing the pixels, replaying
 * the ops inside a damage rectangle, or replaying them all. Content versions tie the targets
 * together: before a surface gets a new version, writing_ carries out the ops held elsewhere that
 * read the old one. Callers must therefore settle a target before reading it and use before_write
 * before changing it outside submit.
 */
#include "platform/d3d9/frame_reuse.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/fvf.h"
#include "platform/d3d9/pixel_ops.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/surface.h"

namespace platform {
namespace d3d9 {
namespace {

// Equality compares the raw bytes, so a padding byte with a stray value would make equal states
// look different.
static_assert(std::is_trivially_copyable<StateCopy>::value, "copied as bytes");
static_assert(sizeof(StateCopy) % 4 == 0, "no padding at the end");

std::atomic<int> g_reuse{-1};  // -1: from the environment
std::atomic<uint64_t> g_generation{1};

// Copies through memcpy because a head or RECT inside the byte vector need not be aligned for its
// type. There is no bounds check: the caller must know that offset + sizeof(T) lies within the
// vector.
template <class T>
T read_at(const std::vector<BYTE>& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Gives the bounding box, not the exact union: (0,0,10,10) and (90,90,100,100) become
// (0,0,100,100), so two small far-apart changes can exceed the damage limit. An empty rectangle
// adds nothing, which lets callers start from {0,0,0,0}.
RECT unite(const RECT& a, const RECT& b) {
  if (a.left >= a.right || a.top >= a.bottom) return b;
  if (b.left >= b.right || b.top >= b.bottom) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

uint64_t area(const RECT& r) {
  if (r.left >= r.right || r.top >= r.bottom) return 0;
  return static_cast<uint64_t>(r.right - r.left) * static_cast<uint64_t>(r.bottom - r.top);
}

// Where a draw under these states can land: the target, within the scissor rectangle while on.
RECT visible(const StateCopy& s, const PixelView& target) {
  return s.render[D3DRS_SCISSORTESTENABLE] ? intersect(s.scissor, target.bounds()) : target.bounds();
}

}  // namespace

// The environment is read on the first call only and the answer is stored; an unset variable or
// any value but "0" means on. A set_frame_reuse call made earlier leaves no -1 to resolve, so the
// variable is then not consulted.
bool frame_reuse_enabled() {
  int v = g_reuse.load();
  if (v < 0) {
    const char* e = std::getenv("PLATFORM_D3D_FRAME_REUSE");
    v = (e && std::strcmp(e, "0") == 0) ? 0 : 1;
    g_reuse.store(v);
  }
  return v == 1;
}

void set_frame_reuse(bool on) { g_reuse.store(on ? 1 : 0); }

uint64_t rasterizer_generation() { return g_generation.load(); }
void rasterizer_changed() { ++g_generation; }

// Of the world matrices only the first is recorded, so a change in another one is not seen as a
// difference between draws.
void StateCopy::capture(const DeviceState& s) {
  std::memcpy(render, s.render, sizeof render);
  std::memcpy(stage, s.stage, sizeof stage);
  std::memcpy(sampler, s.sampler, sizeof sampler);
  std::memcpy(texture, s.texture, sizeof texture);
  world = s.world[0];
  view = s.view;
  projection = s.projection;
  viewport = s.viewport;
  scissor = s.scissor;
  fvf = s.fvf;
}

void StateCopy::apply(DeviceState* s) const {
  std::memcpy(s->render, render, sizeof render);
  std::memcpy(s->stage, stage, sizeof stage);
  std::memcpy(s->sampler, sampler, sizeof sampler);
  std::memcpy(s->texture, texture, sizeof texture);
  s->world[0] = world;
  s->view = view;
  s->projection = projection;
  s->viewport = viewport;
  s->scissor = scissor;
  s->fvf = fvf;
}

// Bitwise, so 0.0f and -0.0f in a matrix count as different. That errs towards drawing again, not
// towards reusing wrong pixels.
bool StateCopy::operator==(const StateCopy& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }

// An impure op does not equal even itself. The reads list is not compared here; draw and stretch
// heads have version fields inside bytes for that. Equal state pointers skip the long byte
// comparison, and two null pointers (ops without states) are equal.
bool ReuseOp::same_as(const ReuseOp& other) const {
  if (kind != other.kind || impure || other.impure || bytes != other.bytes) return false;
  return state == other.state || (state && other.state && *state == *other.state);
}

FrameReuse::FrameReuse() : scratch_(new DeviceState) {}
FrameReuse::~FrameReuse() = default;

bool FrameReuse::enabled() const { return frame_reuse_enabled(); }

FrameReuse::Record& FrameReuse::record_(Surface* target) {
  auto found = records_.find(target);
  if (found != records_.end()) return found->second;
  Record& r = records_[target];
  // A new target like the last one that ended may be filled as it was.
  const PixelView& v = target->view();
  // The kept pixels fit only a target of the same size and format, filled by the same rasterizer
  // generation. Setting version_after to the target's present version makes submit's repeatable
  // test pass, so the new target starts in Matching although its own pixels are not the result
  // yet; adopt marks that debt for settle.
  if (!kept_.memory.empty() && target->is_render_target() && v.width == kept_.width && v.height == kept_.height &&
      v.format == kept_.format && kept_.generation == rasterizer_generation()) {
    r.previous = kept_.ops;
    r.previous_usable = r.previous_covers = true;
    r.version_after = target->version();
    r.generation = kept_.generation;
    r.adopt = true;
  }
  return r;
}

// False means the op is held back and the caller must not draw it; true means every earlier op of
// the segment has been carried out and the caller performs this one.
bool FrameReuse::submit(Surface* target, ReuseOp&& op) {
  if (!enabled()) {
    if (records_.count(target)) {
      // Reuse may be switched off in mid-segment: held ops must reach the target before its record
      // is dropped and the caller writes directly.
      settle(target);
      records_.erase(target);
    }
    writing_(target);
    return true;
  }
  Record& r = record_(target);
  if (r.mode == Mode::Idle) {
    r.current.clear();
    r.current_impure = false;
    r.matched = 0;
    // Any write that bypassed the record changes the target's version, and any rasterizer change
    // its generation; either one means the pixels no longer stand for the previous ops.
    const bool repeatable = r.previous_usable && r.version_after == target->version() &&
                            r.generation == rasterizer_generation();
    if (repeatable) {
      r.mode = Mode::Matching;
    } else {
      r.mode = Mode::Executing;
      r.adopt = false;
      r.previous_usable = false;
      r.start_version = target->version();
      r.snapped = r.repeating && r.generation == rasterizer_generation();
      // The copy has to be taken before the caller's first write, with earlier draws flushed so
      // that it shows their result. It costs a full copy, hence only after a segment that
      // repeated.
      if (r.snapped) {
        flush_draws();
        copy_pixels_(target, &r.snapshot);
      }
      writing_(target);
    }
  }
  // The op is stored even though it matched, since a later difference may require replaying the
  // segment from its start.
  if (r.mode == Mode::Matching && r.matched < r.previous.size() && op.same_as(r.previous[r.matched])) {
    ++r.matched;
    r.current.push_back(std::move(op));
    return false;
  }
  if (r.mode == Mode::Matching || r.mode == Mode::Damaged) {
    // Damage is reset once, when leaving Matching, and then grows with each further difference.
    // The op is pushed first because damage_ looks it up by index, and because materialize_
    // replays the whole of current, this op included; that is why both paths return false.
    if (!op.impure) {
      if (r.mode == Mode::Matching) r.damage = RECT{0, 0, 0, 0};
      r.mode = Mode::Damaged;
      r.current.push_back(std::move(op));
      if (damage_(target, r, r.current.size() - 1)) return false;
      // Carried out with the rest.
      materialize_(target, r);
      return false;
    }
    // An impure op cannot be replayed from its record, so the held ops are carried out here and
    // the caller then performs this one on top of them.
    materialize_(target, r);
  }
  if (op.impure) {
    // Nothing after it can be compared: keep no copies.
    r.current_impure = true;
    r.current.clear();
  }
  if (!r.current_impure) r.current.push_back(std::move(op));
  return true;
}

void FrameReuse::end_segment_(Record& r) {
  // Swapped, not moved: the next segment records into storage that already has room.
  r.previous.swap(r.current);
  r.current.clear();
}

void FrameReuse::settle(Surface* target) {
  auto it = records_.find(target);
  if (it == records_.end()) return;
  Record& r = it->second;
  if (r.mode == Mode::Idle) return;
  if (r.mode == Mode::Matching || r.mode == Mode::Damaged) {
    // A shorter segment does not count as a match: with 5 previous ops and 3 matched, the target
    // still shows the last two, so it falls through to the damage path below.
    if (r.mode == Mode::Matching && r.matched == r.previous.size()) {
      // The target holds these ops' result already, or takes the kept pixels that are it.
      if (r.adopt) {
        adopt_kept_(target, r);
        r.version_after = target->version();
      }
      end_segment_(r);
      r.mode = Mode::Idle;
      r.matched = 0;
      ++segments_reused_;
      return;
    }
    // Ops of the previous segment left out this time are differences too.
    bool small = true;
    // Each op that was left out adds the area it had touched, as that area must now show what lies
    // beneath.
    for (size_t i = r.current.size(); i < r.previous.size() && small; ++i) {
      RECT b;
      small = bounds_(r.previous[i], target, &b);
      if (small) r.damage = unite(r.damage, b);
    }
    // replay_ does not clip a stretch to the damage rectangle, so one stretch anywhere in the
    // segment rules out a partial redraw.
    for (const ReuseOp& op : r.current) small = small && op.kind != ReuseOp::Kind::Stretch;
    const PixelView& v = target->view();
    // Kept pixels stand for any start only under ops that overwrite all of it first.
    if (r.adopt) small = small && covers_(r.current, target);
    // Partial redraw is limited to half the target: on 640x480 (307200 pixels) a damage of 320x480
    // just passes, since 153600 * 2 = 307200.
    if (small && area(r.damage) * 2 <= static_cast<uint64_t>(v.width) * v.height) {
      redraw_damage_(target, r);
      return;
    }
    materialize_(target, r);
  }
  ++full_fills_;
  // Must be worked out before end_segment_ swaps the lists. From there on, previous is the segment
  // just carried out, and covers_ is asked about that one.
  r.repeating = !r.current_impure && same_ops_(r.current, r.previous);
  end_segment_(r);
  r.previous_covers = !r.current_impure && covers_(r.previous, target);
  r.previous_usable = r.previous_covers;
  if (!r.previous_usable && r.snapped && !r.current_impure) {
    flush_draws();
    // The segment did not cover the target but ended with the pixels it began with. Giving back
    // the starting version lets ops elsewhere that recorded it match again, as the content is the
    // same.
    if (same_pixels_(target, r.snapshot)) {
      // These ops leave the pixels they start from as they are.
      target->restore_version(r.start_version);
      r.previous_usable = true;
    }
  }
  r.snapped = false;
  r.version_after = target->version();
  r.generation = rasterizer_generation();
  r.mode = Mode::Idle;
}

void FrameReuse::before_write(Surface* target) {
  settle(target);
  writing_(target);
}

void FrameReuse::surface_ending(Surface* surface) {
  auto it = records_.find(surface);
  // Pixels are worth keeping only if they are exactly the result of a closed segment that covered
  // the whole target: then the same ops give them on a new target, whatever it held.
  const bool keep = it != records_.end() && it->second.mode == Mode::Idle && it->second.previous_covers &&
                    it->second.version_after == surface->version() && surface->is_render_target() &&
                    !it->second.previous.empty();
  if (keep) {
    // Its pixels stay where they are, so ops pending elsewhere that read them still can.
    drop_kept_();
    kept_.width = surface->width();
    kept_.height = surface->height();
    kept_.format = surface->format();
    kept_.version = surface->version();
    kept_.generation = it->second.generation;
    kept_.ops = std::move(it->second.previous);
    surface->take_memory(&kept_.memory);
  } else {
    // The memory is about to go, so held ops that read it are carried out while it is still there.
    // The ending surface itself is left out: its own held ops no longer matter.
    reading_done_(surface->version(), surface);
  }
  if (it != records_.end()) records_.erase(it);
}

void FrameReuse::forget_all() {
  // Held ops are discarded, not carried out.
  records_.clear();
  flush_draws();
  kept_ = Kept();
}

// Replays every op held so far, matched ones included, and leaves the segment in Executing, so
// later ops go straight to the caller. writing_ may materialize other targets, whose own writing_
// can look at this record again; the mode set first makes reading_done_ skip it and ends the
// recursion.
void FrameReuse::materialize_(Surface* target, Record& r) {
  r.mode = Mode::Executing;  // before anything below can come back here
  r.adopt = false;
  writing_(target);
  for (const ReuseOp& op : r.current) replay_(target, op);
  r.matched = 0;
}

// Nothing reached from materialize_ adds or erases records, so the loop over records_ stays valid
// while it recurses.
void FrameReuse::reading_done_(uint64_t version, const Surface* except) {
  for (auto& entry : records_) {
    Record& r = entry.second;
    if (entry.first == except || (r.mode != Mode::Matching && r.mode != Mode::Damaged) || r.current.empty()) continue;
    bool reads = false;
    for (size_t i = 0; i < r.current.size() && !reads; ++i)
      reads = std::find(r.current[i].reads.begin(), r.current[i].reads.end(), version) != r.current[i].reads.end();
    if (reads) materialize_(entry.first, r);
  }
}

// The order matters: readers are found by the old version, so they must be carried out before
// new_version replaces it.
void FrameReuse::writing_(Surface* target) {
  // Ops held back elsewhere that read the pixels about to change are carried out first.
  reading_done_(target->version(), target);
  target->new_version();
}

void FrameReuse::drop_kept_() {
  if (kept_.memory.empty()) return;
  // Held readers are replayed and their draws flushed before the kept memory they use is released.
  reading_done_(kept_.version, nullptr);
  flush_draws();
  kept_ = Kept();
}

// Carries out a recorded op from its own bytes, states and source views, without the device's
// present state. `within` limits clears and draws, but not stretches.
void FrameReuse::replay_(Surface* target, const ReuseOp& op, const RECT* within) {
  const PixelView& view = target->view();
  const RECT limit = within ? intersect(*within, view.bounds()) : view.bounds();
  switch (op.kind) {
    case ReuseOp::Kind::Clear: {
      // fill_rect and stretch_rect work on the pixels directly, so draws issued earlier are
      // flushed first to keep the ops in order.
      flush_draws();
      const ClearHead head = read_at<ClearHead>(op.bytes, 0);
      for (uint32_t i = 0; i < head.count; ++i) {
        const RECT r = read_at<RECT>(op.bytes, sizeof head + i * sizeof(RECT));
        fill_rect(view, intersect(r, limit), head.color);
      }
      return;
    }
    case ReuseOp::Kind::Stretch: {
      flush_draws();
      const StretchHead head = read_at<StretchHead>(op.bytes, 0);
      stretch_rect(op.sources[0], head.source_rect, view, head.dest_rect, head.linear != 0);
      return;
    }
    case ReuseOp::Kind::Draw: {
      std::shared_ptr<Rasterizer> raster = rasterizer();
      if (!raster) return;
      const DrawHead head = read_at<DrawHead>(op.bytes, 0);
      // scratch_ is shared by all replayed draws; apply overwrites the scissor changes that the
      // last one made below.
      op.state->apply(scratch_.get());
      if (within) {
        // The recorded scissor rectangle counts only if its test was on; otherwise the limit alone
        // applies. It is therefore read before the test is forced on.
        DWORD& scissoring = scratch_->render[D3DRS_SCISSORTESTENABLE];
        scratch_->scissor = scissoring ? intersect(scratch_->scissor, limit) : limit;
        scissoring = TRUE;
        if (scratch_->scissor.left >= scratch_->scissor.right) return;
      }
      const BYTE* vertices = op.bytes.data() + sizeof head;
      // After the head come the vertices, then the indices, then the palette. With 4 vertices of
      // stride 24 and 6 16-bit indices, the indices start 96 bytes after the head and the palette
      // 108 bytes after it.
      const size_t vertex_bytes = static_cast<size_t>(head.vertex_count) * head.stride;
      const size_t index_bytes = static_cast<size_t>(head.index_count) * (head.index_format == D3DFMT_INDEX16 ? 2 : 4);
      DrawCall call;
      call.type = static_cast<D3DPRIMITIVETYPE>(head.type);
      call.primitive_count = head.primitive_count;
      call.fvf = head.fvf;
      call.vertices = vertices;
      call.stride = head.stride;
      call.vertex_count = head.vertex_count;
      call.indices = head.index_count ? vertices + vertex_bytes : nullptr;
      call.index_format = static_cast<D3DFORMAT>(head.index_format);
      call.index_count = head.index_count;
      const PALETTEENTRY* palette =
          head.palette ? reinterpret_cast<const PALETTEENTRY*>(vertices + vertex_bytes + index_bytes) : nullptr;
      DrawContext context;
      context.state = scratch_.get();
      for (int stage = 0; stage < kStages; ++stage) {
        if (head.texture_format[stage] == D3DFMT_UNKNOWN) continue;
        TextureView& t = context.textures[stage];
        t.format = static_cast<D3DFORMAT>(head.texture_format[stage]);
        t.top = op.sources[stage];
        t.palette = palette;
      }
      context.target = view;
      raster->draw(call, context);
      return;
    }
  }
}

// Ops are compared position by position. If the previous segment was A B C and this one is A X B
// C, then X is compared with B, B with C, and the last C counts in full, so an inserted op damages
// the area of all that follow it.
bool FrameReuse::damage_(Surface* target, Record& r, size_t index) {
  const ReuseOp& now = r.current[index];
  if (now.kind == ReuseOp::Kind::Stretch) return false;
  RECT d;
  if (index < r.previous.size()) {
    if (now.same_as(r.previous[index])) return true;
    if (!difference_(r.previous[index], now, target, &d)) return false;
  } else if (!bounds_(now, target, &d)) {
    return false;
  }
  r.damage = unite(r.damage, d);
  const PixelView& v = target->view();
  return area(r.damage) * 2 <= static_cast<uint64_t>(v.width) * v.height;
}

// Swapping the memory spares the whole fill. The kept version comes along with the pixels, so ops
// that read the earlier target under that version match when they read this one.
void FrameReuse::adopt_kept_(Surface* target, Record& r) {
  flush_draws();
  target->swap_memory(&kept_.memory);
  target->restore_version(kept_.version);
  kept_ = Kept();
  r.adopt = false;
}

void FrameReuse::redraw_damage_(Surface* target, Record& r) {
  const RECT d = intersect(r.damage, target->view().bounds());
  if (d.left >= d.right) {
    // The differences fall outside the target: it holds the result already.
    if (r.adopt) {
      adopt_kept_(target, r);
      r.version_after = target->version();
    }
  } else {
    r.mode = Mode::Executing;  // before anything below can come back here
    // Adoption comes before `from` is read, so that the derivation starts at the kept version,
    // whose pixels surround the redrawn rectangle.
    if (r.adopt) adopt_kept_(target, r);
    const uint64_t from = target->version();
    writing_(target);
    // All ops are replayed, not just the differing ones, because inside the rectangle the layers
    // below and above a change must be built up again in order.
    for (const ReuseOp& op : r.current) replay_(target, op, &d);
    r.previous_covers = covers_(r.current, target);
    r.previous_usable = r.previous_covers;
    // Without full coverage, the segment is reusable only if repeating it changes nothing, so the
    // rectangle is filled a second time and compared with the first fill. On a difference
    // copy_region_ puts the first fill back.
    if (!r.previous_usable) {
      // These ops leave what they made as it is when filling it again changes nothing there.
      flush_draws();
      std::vector<BYTE> made;
      copy_region_(target, d, &made, true);
      for (const ReuseOp& op : r.current) replay_(target, op, &d);
      flush_draws();
      r.previous_usable = copy_region_(target, d, &made, false);
    }
    derivations_.push_back(Derivation{target->version(), from, d});
    // The oldest entry goes first, so a version more than a few redraws back can no longer be
    // traced.
    if (derivations_.size() > 8) derivations_.erase(derivations_.begin());
    r.version_after = target->version();
    r.generation = rasterizer_generation();
  }
  end_segment_(r);
  r.repeating = false;
  r.matched = 0;
  r.mode = Mode::Idle;
  ++segments_reused_;
}

// Follows the derivations back one at a time: with 12 made from 11 and 11 from 9, asking for 12
// from 9 unites both damages. Equal versions give an empty rectangle and true. The step limit ends
// the walk should restored versions form a loop, and `*changed` is left alone on failure.
bool FrameReuse::changed_within(uint64_t version, uint64_t from, RECT* changed) const {
  RECT u = {0, 0, 0, 0};
  for (size_t steps = 0; version != from; ++steps) {
    const auto found = std::find_if(derivations_.rbegin(), derivations_.rend(),
                                    [&](const Derivation& d) { return d.version == version; });
    if (found == derivations_.rend() || steps >= derivations_.size()) return false;
    u = unite(u, found->damage);
    version = found->from;
  }
  *changed = u;
  return true;
}

bool FrameReuse::copy_region_(Surface* target, const RECT& d, std::vector<BYTE>* pixels, bool save) {
  // Saving copies the region out; otherwise compares it with the copy, which is put back when
  // they differ.
  const PixelView& v = target->view();
  const UINT bpp = bytes_per_pixel(v.format);
  // The copy is packed without the surface's row gaps: a 10x4 region at 4 bytes per pixel takes
  // rows of 40 bytes, 160 in all. Its size is set when saving, so comparing needs the same region.
  const size_t row = static_cast<size_t>(d.right - d.left) * bpp;
  if (save) pixels->resize(row * static_cast<size_t>(d.bottom - d.top));
  bool same = true;
  for (LONG y = d.top; y < d.bottom; ++y) {
    BYTE* at = v.row(static_cast<UINT>(y)) + static_cast<size_t>(d.left) * bpp;
    BYTE* kept = pixels->data() + static_cast<size_t>(y - d.top) * row;
    if (save)
      std::memcpy(kept, at, row);
    else
      same = same && std::memcmp(kept, at, row) == 0;
  }
  if (!save && !same)
    for (LONG y = d.top; y < d.bottom; ++y)
      std::memcpy(v.row(static_cast<UINT>(y)) + static_cast<size_t>(d.left) * bpp,
                  pixels->data() + static_cast<size_t>(y - d.top) * row, row);
  return same;
}

bool FrameReuse::bounds_(const ReuseOp& op, const Surface* target, RECT* out) const {
  const PixelView& v = target->view();
  if (op.kind == ReuseOp::Kind::Clear) {
    RECT u = {0, 0, 0, 0};
    for (const RECT& r : op.overwrites) u = unite(u, r);
    *out = intersect(u, v.bounds());
    return true;
  }
  if (op.kind != ReuseOp::Kind::Draw) return false;
  // Only vertices already in pixels say where a draw lands.
  const DrawHead head = read_at<DrawHead>(op.bytes, 0);
  const FvfLayout layout = fvf_layout(head.fvf);
  // The positions are read from the start of each vertex below, which holds only if the layout
  // puts them at offset 0.
  if (!layout.valid || (head.fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW || layout.position != 0) return false;
  // Points may be drawn larger than their one position.
  if (head.type == D3DPT_POINTLIST) return false;
  // Takes in all recorded vertices, used by an index or not, so the box may be too large but not
  // too small. x from 10.5 to 20.5 gives 8 to 23: rounded outwards to 10 and 21, then widened by
  // 2. Non-finite or huge values are refused because converting them to LONG would be undefined or
  // meaningless.
  float lo_x = 1e30f, lo_y = 1e30f, hi_x = -1e30f, hi_y = -1e30f;
  for (uint32_t i = 0; i < head.vertex_count; ++i) {
    float xy[2];
    std::memcpy(xy, op.bytes.data() + sizeof head + static_cast<size_t>(i) * head.stride, sizeof xy);
    if (!std::isfinite(xy[0]) || !std::isfinite(xy[1]) || std::fabs(xy[0]) > 1e6f || std::fabs(xy[1]) > 1e6f) return false;
    lo_x = std::min(lo_x, xy[0]);
    lo_y = std::min(lo_y, xy[1]);
    hi_x = std::max(hi_x, xy[0]);
    hi_y = std::max(hi_y, xy[1]);
  }
  if (head.vertex_count == 0) {
    *out = RECT{0, 0, 0, 0};
    return true;
  }
  // A margin for lines and the fill rules.
  RECT r = {static_cast<LONG>(std::floor(lo_x)) - 2, static_cast<LONG>(std::floor(lo_y)) - 2,
            static_cast<LONG>(std::ceil(hi_x)) + 2, static_cast<LONG>(std::ceil(hi_y)) + 2};
  *out = intersect(r, visible(*op.state, v));
  return true;
}

bool FrameReuse::difference_(const ReuseOp& before, const ReuseOp& now, const Surface* target, RECT* out) const {
  // A draw that differs only in a texture redrawn in part differs where that part lands.
  constexpr size_t kVersions = offsetof(DrawHead, version);
  constexpr size_t kVersionsEnd = kVersions + sizeof(DrawHead::version);
  const bool only_textures =
      before.kind == ReuseOp::Kind::Draw && now.kind == ReuseOp::Kind::Draw && before.bytes.size() == now.bytes.size() &&
      (before.state == now.state || *before.state == *now.state) &&
      std::memcmp(before.bytes.data(), now.bytes.data(), kVersions) == 0 &&
      std::memcmp(before.bytes.data() + kVersionsEnd, now.bytes.data() + kVersionsEnd,
                  before.bytes.size() - kVersionsEnd) == 0;
  if (only_textures) {
    const DrawHead a = read_at<DrawHead>(before.bytes, 0), b = read_at<DrawHead>(now.bytes, 0);
    RECT u = {0, 0, 0, 0};
    bool mapped = true;
    for (int stage = 0; stage < kStages && mapped; ++stage) {
      if (a.version[stage] == b.version[stage]) continue;
      // Only a single redraw leading directly from the old version to the new one is accepted
      // here; longer chains fall back to the bounds of the whole draw.
      const auto found = std::find_if(derivations_.begin(), derivations_.end(), [&](const Derivation& d) {
        return d.version == b.version[stage] && d.from == a.version[stage];
      });
      RECT m;
      mapped = found != derivations_.end() && map_texture_damage_(now, stage, found->damage, &m);
      if (mapped) u = unite(u, intersect(m, visible(*now.state, target->view())));
    }
    if (mapped) {
      *out = u;
      return true;
    }
  }
  // Both places count: a sprite that moved must be drawn at the new one and what lay beneath it
  // restored at the old one.
  RECT a, b;
  if (!bounds_(before, target, &a) || !bounds_(now, target, &b)) return false;
  *out = unite(a, b);
  return true;
}

bool FrameReuse::map_texture_damage_(const ReuseOp& op, int stage, const RECT& damage, RECT* out) const {
  // An axis-aligned rectangle of pixels whose coordinates follow x and y alone, within the
  // texture (no wrapping): texels map to pixels by one scale and offset per axis.
  const DrawHead head = read_at<DrawHead>(op.bytes, 0);
  const FvfLayout layout = fvf_layout(head.fvf);
  if (!layout.valid || (head.fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW || layout.position != 0 || head.index_count)
    return false;
  if (!((head.type == D3DPT_TRIANGLESTRIP && head.vertex_count == 4) ||
        (head.type == D3DPT_TRIANGLELIST && head.vertex_count == 6)))
    return false;
  const DWORD* ts = op.state->stage[stage];
  // The low 16 bits select the coordinate set; the high bits hold generation flags.
  const UINT set = ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
  if (ts[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE || set >= layout.texture_sets ||
      layout.texcoord_floats[set] < 2)
    return false;
  const PixelView& tex = op.sources[stage];
  if (tex.width == 0 || tex.height == 0) return false;
  struct Corner {
    float x, y, u, v;
  };
  std::vector<Corner> corners(head.vertex_count);
  for (uint32_t i = 0; i < head.vertex_count; ++i) {
    const BYTE* vertex = op.bytes.data() + sizeof head + static_cast<size_t>(i) * head.stride;
    // Eight bytes fill two neighbouring floats, x and y, then u and v, so the order of Corner's
    // fields matters.
    std::memcpy(&corners[i].x, vertex, 8);
    std::memcpy(&corners[i].u, vertex + layout.texcoord[set], 8);
  }
  float xa = corners[0].x, xb = xa, ya = corners[0].y, yb = ya;
  for (const Corner& c : corners) {
    xa = std::min(xa, c.x);
    xb = std::max(xb, c.x);
    ya = std::min(ya, c.y);
    yb = std::max(yb, c.y);
  }
  // The first pass notes one u for each x edge and one v for each y edge, the last vertex winning;
  // the second demands that all vertices agree. A rotated or sheared texture fails there, while a
  // mirrored one (ua > ub) passes.
  float ua = 0, ub = 0, va = 0, vb = 0;
  for (const Corner& c : corners) {
    if ((c.x != xa && c.x != xb) || (c.y != ya && c.y != yb)) return false;
    (c.x == xa ? ua : ub) = c.u;
    (c.y == ya ? va : vb) = c.v;
  }
  for (const Corner& c : corners)
    if (c.u != (c.x == xa ? ua : ub) || c.v != (c.y == ya ? va : vb)) return false;
  // Each of these differences is a divisor below or the extent of an empty rectangle.
  if (xa == xb || ya == yb || ua == ub || va == vb) return false;
  if (std::min(ua, ub) < 0 || std::max(ua, ub) > 1 || std::min(va, vb) < 0 || std::max(va, vb) > 1) return false;
  // One texel more on each side for filtering.
  const float u0 = (damage.left - 1) / float(tex.width), u1 = (damage.right + 1) / float(tex.width);
  const float v0 = (damage.top - 1) / float(tex.height), v1 = (damage.bottom + 1) / float(tex.height);
  const float x0 = xa + (u0 - ua) * (xb - xa) / (ub - ua), x1 = xa + (u1 - ua) * (xb - xa) / (ub - ua);
  const float y0 = ya + (v0 - va) * (yb - ya) / (vb - va), y1 = ya + (v1 - va) * (yb - ya) / (vb - va);
  *out = RECT{static_cast<LONG>(std::floor(std::min(x0, x1))) - 2, static_cast<LONG>(std::floor(std::min(y0, y1))) - 2,
              static_cast<LONG>(std::ceil(std::max(x0, x1))) + 2, static_cast<LONG>(std::ceil(std::max(y0, y1))) + 2};
  return true;
}

bool FrameReuse::same_ops_(const std::vector<ReuseOp>& a, const std::vector<ReuseOp>& b) {
  // Two empty segments do not count as a repeat.
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!a[i].same_as(b[i])) return false;
  return true;
}

void FrameReuse::copy_pixels_(const Surface* target, std::vector<BYTE>* out) {
  const PixelView& v = target->view();
  const size_t row = static_cast<size_t>(v.width) * bytes_per_pixel(v.format);
  out->resize(row * v.height);
  for (UINT y = 0; y < v.height; ++y) std::memcpy(out->data() + y * row, v.row(y), row);
}

bool FrameReuse::same_pixels_(const Surface* target, const std::vector<BYTE>& pixels) {
  const PixelView& v = target->view();
  const size_t row = static_cast<size_t>(v.width) * bytes_per_pixel(v.format);
  if (pixels.size() != row * v.height) return false;
  for (UINT y = 0; y < v.height; ++y)
    if (std::memcmp(pixels.data() + y * row, v.row(y), row) != 0) return false;
  return true;
}

// Cuts the target into horizontal bands at every rectangle edge and checks that each band is
// spanned from left to right. For a 100x100 target with (0,0,100,40), (0,40,60,100) and
// (60,40,100,100), the band from 40 to 100 has spans 0-60 and 60-100, which reach 100, so it is
// covered.
bool FrameReuse::covers_(const std::vector<ReuseOp>& ops, const Surface* target) {
  // The rectangles the ops before the first draw overwrite, against the whole target.
  std::vector<RECT> rects;
  for (const ReuseOp& op : ops) {
    // A draw may blend with what the target held, so a clear that comes after it no longer proves
    // independence from the old pixels.
    if (op.kind == ReuseOp::Kind::Draw) break;
    rects.insert(rects.end(), op.overwrites.begin(), op.overwrites.end());
  }
  const LONG width = static_cast<LONG>(target->width()), height = static_cast<LONG>(target->height());
  std::vector<LONG> ys = {0, height};
  for (const RECT& r : rects) {
    ys.push_back(std::clamp<LONG>(r.top, 0, height));
    ys.push_back(std::clamp<LONG>(r.bottom, 0, height));
  }
  std::sort(ys.begin(), ys.end());
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    if (ys[i] == ys[i + 1]) continue;
    std::vector<std::pair<LONG, LONG>> spans;
    for (const RECT& r : rects)
      if (r.top <= ys[i] && r.bottom >= ys[i + 1]) spans.emplace_back(r.left, r.right);
    std::sort(spans.begin(), spans.end());
    LONG reached = 0;
    for (const auto& s : spans) {
      // The spans are sorted by left edge, so a gap here cannot be closed by a later one.
      if (s.first > reached) break;
      reached = std::max(reached, s.second);
    }
    if (reached < width) return false;
  }
  return true;
}

}  // namespace d3d9
}  // namespace platform
