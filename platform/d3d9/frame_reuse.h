#pragma once
// Frames that repeat are not drawn again. Every write into a render target (clear, draw,
// stretch) arrives here first, as an op holding all it depends on: its states, its vertex bytes,
// and the content version of each surface it reads. The ops of a target between two reads of its
// pixels form a segment. While a segment repeats the previous one op for op, and the previous one
// overwrote the whole target before drawing (or was seen to leave it as it found it) and nothing
// touched it since, the ops are only compared, not carried out: the target holds their result. On the first op that differs
// (or a read that comes before the segment is complete) the ops are compared on: where the
// differing ops all fall inside a small rectangle (a sprite moved, a texture redrawn in part), only
// that rectangle is filled again, from all the segment's ops; otherwise every op is carried out.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "d3d9/d3d9.h"
#include "platform/d3d9/device_state.h"
#include "platform/d3d9/pixels.h"

namespace platform {
namespace d3d9 {

class Surface;

// The states a draw is filled under (no padding: compared as bytes).
struct StateCopy {
  DWORD render[kRenderStates];
  DWORD stage[kStages][kStageStates];
  DWORD sampler[kSamplers][kSamplerStates];
  D3DMATRIX texture[kStages];
  D3DMATRIX world;
  D3DMATRIX view;
  D3DMATRIX projection;
  D3DVIEWPORT9 viewport;
  RECT scissor;
  DWORD fvf;

  void capture(const DeviceState& state);
  void apply(DeviceState* state) const;
  bool operator==(const StateCopy& other) const;
};

struct ReuseOp {
  enum class Kind : uint8_t { Clear, Draw, Stretch };
  Kind kind = Kind::Draw;
  // Depends on what no op records (a depth or stencil buffer): carried out, never reused.
  bool impure = false;
  std::shared_ptr<const StateCopy> state;  // draws
  std::vector<BYTE> bytes;                 // the rest of the op, laid out by its kind; compared
  std::vector<uint64_t> reads;             // the content versions of the pixels it reads
  PixelView sources[kStages];              // where those pixels are: a draw's textures, a stretch's source
  std::vector<RECT> overwrites;            // target rectangles it sets whatever they held (not draws)

  bool same_as(const ReuseOp& other) const;
};

// The fixed part of a draw's bytes; vertices, indices and a palette follow. A texture is known
// by its content version, never by its address: a new texture with pixels of an earlier one's
// (see FrameReuse's kept target) draws the same.
struct DrawHead {
  uint32_t type, primitive_count, fvf, stride, vertex_count, index_format, index_count, palette;
  uint32_t texture_format[kStages];
  uint64_t version[kStages];  // 0 where no level is bound
};

struct ClearHead {
  uint32_t flags, color, count;
};

struct StretchHead {
  uint64_t version;
  RECT source_rect, dest_rect;
  uint32_t linear;
};

class FrameReuse {
 public:
  FrameReuse();
  ~FrameReuse();

  bool enabled() const;
  // Takes the next op into `target`. True when the caller must carry it out now; it is kept
  // for comparing with the next segment either way.
  bool submit(Surface* target, ReuseOp&& op);
  // Before anything reads the target's pixels: what is pending reaches them, or is known to be
  // there already, and the segment ends.
  void settle(Surface* target);
  // Before a write of its own (lock, copy into it): the target is settled, ops elsewhere that read
  // its present pixels are carried out, and its content gets a new version.
  void before_write(Surface* target);
  // A render target made anew each frame (an offscreen capture) and filled as the one before:
  // the last one's pixels are kept when it ends, and handed to the next instead of filling it.
  void surface_ending(Surface* surface);
  // A Reset or a lost device: what the targets hold is no longer known.
  void forget_all();

  // Whether a target's pixels of `version` were made from those of `from` by filling
  // rectangles again, and where (`*changed`, their bounds). Only the latest few are known.
  bool changed_within(uint64_t version, uint64_t from, RECT* changed) const;

  uint64_t segments_reused() const { return segments_reused_; }
  // Segments carried out in full, on any target.
  uint64_t full_fills() const { return full_fills_; }

 private:
  // Matching: every op so far repeats the previous segment. Damaged: some differ, all inside
  // `damage`; nothing carried out yet either way.
  enum class Mode { Idle, Matching, Damaged, Executing };
  struct Record {
    Mode mode = Mode::Idle;
    size_t matched = 0;
    std::vector<ReuseOp> previous;  // the last segment, as carried out into the target
    std::vector<ReuseOp> current;   // this segment's ops so far
    bool previous_usable = false;   // applied to the target as it is, leaves it so
    bool previous_covers = false;   // overwrote the whole target before drawing
    bool current_impure = false;
    uint64_t version_after = 0;     // the target's version when the previous segment ended
    uint64_t generation = 0;        // the rasterizer it was drawn with
    bool adopt = false;             // on a full match the kept pixels become the target's
    RECT damage = {0, 0, 0, 0};
    // A segment that does not overwrite the whole target first may still leave it as it found
    // it (a clear of a corner, then an opaque background over all): once a segment has repeated
    // the one before, the next is checked against a copy of the pixels it started from.
    bool repeating = false;
    bool snapped = false;
    uint64_t start_version = 0;
    std::vector<BYTE> snapshot;
  };
  // The pixels of the last render target that ended, with the ops that filled them.
  struct Kept {
    std::vector<BYTE> memory;
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint64_t version = 0;
    uint64_t generation = 0;
    std::vector<ReuseOp> ops;
  };

  // Pixels of a version made from an earlier one by filling a rectangle again.
  struct Derivation {
    uint64_t version = 0, from = 0;
    RECT damage = {0, 0, 0, 0};
  };

  Record& record_(Surface* target);
  // Takes op `index` of a segment that no longer repeats the previous one; false when its
  // difference cannot be bounded small enough.
  bool damage_(Surface* target, Record& r, size_t index);
  // The target takes the kept pixels of the last target made alike, and their version.
  void adopt_kept_(Surface* target, Record& r);
  void redraw_damage_(Surface* target, Record& r);
  // The target pixels an op may touch, or the difference between two ops; false when unknown.
  bool bounds_(const ReuseOp& op, const Surface* target, RECT* out) const;
  bool difference_(const ReuseOp& before, const ReuseOp& now, const Surface* target, RECT* out) const;
  bool map_texture_damage_(const ReuseOp& op, int stage, const RECT& damage, RECT* out) const;
  void materialize_(Surface* target, Record& r);
  // The segment recorded becomes the one compared with next.
  static void end_segment_(Record& r);
  // Pending ops anywhere that read pixels of this version are carried out.
  void reading_done_(uint64_t version, const Surface* except);
  void writing_(Surface* target);
  void drop_kept_();
  // `clip`, when given, bounds what the op fills.
  void replay_(Surface* target, const ReuseOp& op, const RECT* clip = nullptr);
  static bool covers_(const std::vector<ReuseOp>& ops, const Surface* target);
  static bool same_ops_(const std::vector<ReuseOp>& a, const std::vector<ReuseOp>& b);
  // The target's pixels into `out`, or compared with it.
  static void copy_pixels_(const Surface* target, std::vector<BYTE>* out);
  static bool same_pixels_(const Surface* target, const std::vector<BYTE>& pixels);
  static bool copy_region_(Surface* target, const RECT& region, std::vector<BYTE>* pixels, bool save);

  std::unordered_map<Surface*, Record> records_;
  Kept kept_;
  std::vector<Derivation> derivations_;  // the latest few
  std::unique_ptr<DeviceState> scratch_;
  uint64_t segments_reused_ = 0;
  uint64_t full_fills_ = 0;
};

// Off with PLATFORM_D3D_FRAME_REUSE=0, or from a test.
bool frame_reuse_enabled();
void set_frame_reuse(bool on);
// Changes whenever the pixels a draw makes may change (another rasterizer, its settings).
uint64_t rasterizer_generation();
void rasterizer_changed();

}  // namespace d3d9
}  // namespace platform
