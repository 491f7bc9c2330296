/*
 * Plays the frames of a sprite sheet by elapsed milliseconds and draws the one selected. on_update
 * moves the time through advance_, select_frame_ turns the time into a frame index and a source
 * rectangle, and on_draw hands that rectangle to draw_frame_. The whole-pixel position lives in
 * the base spot, its fraction in Impl. The image has to be set before the play time, because the
 * frame duration is worked out from the frame count at that moment.
 */
#include "src/quern/loom/gui/animation_spot.h"

#include <algorithm>
#include <cmath>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "framework/shell/transform.h"
#include "q/exception.h"
#include "q/math/matrix3.h"
#include "q/math/vector3.h"
#include "q/math/vector4.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/animation_data.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/tint_scope.h"
#include "src/quern/loom/utils.h"

namespace quern::loom {

namespace {

constexpr char kAnimationSpotSource[] = "src/quern/loom/gui/AnimationSpot";
// Frames of no computed length last this long.
constexpr int kFallbackFrameMs = 100;

// Rounds to the nearest millisecond for positive times: 0.0166 s becomes 17.
int milliseconds(float seconds) { return static_cast<int>(seconds * 1000 + 0.5f); }

}  // namespace

// Times are whole milliseconds. A new or copied spot has both playing and stopped false, so
// on_draw shows nothing until play or stop is called.
struct AnimationSpot::Impl {
  std::shared_ptr<Loom::Image> image;
  std::shared_ptr<AnimationData> frames;
  int current_time = 0;
  int play_time = 0;
  int frame_duration = 0;
  Loom::Rect source;
  // -1 means none selected; it differs from every real index, so the next select_frame_ fills in
  // the source rectangle.
  int current_frame = -1;
  bool playing = false;
  bool stopped = false;
  bool paused = false;
  bool loop = false;
  bool mirrored = false;
  bool additive = false;
  bool hide_when_stopped = true;
  int direction = 0;
  Loom::Color color = Loom::Color::White;
  float rotation = 0;
  float scale = 1.0f;
  float sub_x = 0;
  float sub_y = 0;
  math::Matrix4 transform;
  bool transform_is_identity = true;
};

AnimationSpot::AnimationSpot() : m_(std::make_unique<Impl>()) {}

AnimationSpot::~AnimationSpot() = default;

std::unique_ptr<AnimationSpot> AnimationSpot::clone() const {
  auto copy = std::make_unique<AnimationSpot>();
  copy->copy_from(*this);
  return copy;
}

void AnimationSpot::set_image(const std::shared_ptr<Loom::Image>& image) {
  m_->image = image;
  // The skin looks the frame table up by memory image, so an image of another kind is passed on as
  // null.
  m_->frames = image ? skin().animation_data(dynamic_cast<Loom::MemoryImage*>(image.get())) : nullptr;
  // Forgetting the index matters even if the new image starts at the same frame: select_frame_
  // would otherwise see no change and leave the rectangle empty.
  m_->current_frame = -1;
  m_->source = Loom::Rect();
  if (m_->frames) set_dimensions(m_->frames->frame_dimensions());
}

const std::shared_ptr<Loom::Image>& AnimationSpot::image() const { return m_->image; }

bool AnimationSpot::has_image() const { return m_->image != nullptr; }

const std::shared_ptr<AnimationData>& AnimationSpot::animation() const { return m_->frames; }

int AnimationSpot::frame_count() const { return m_->frames ? m_->frames->frame_count() : 0; }

math::Dimensions2<int> AnimationSpot::frame_dimensions() const {
  return m_->frames ? m_->frames->frame_dimensions() : math::Dimensions2<int>();
}

// One second over 3 frames gives 333 ms each; frame_index_ deals with the millisecond left over.
// Setting another image later does not recompute the duration.
void AnimationSpot::set_play_time(float seconds) {
  m_->play_time = milliseconds(seconds);
  const int count = frame_count();
  // Without frames there is nothing to divide the time by.
  m_->frame_duration = count > 0 ? static_cast<int>(float(m_->play_time) / float(count) + 0.5f) : 0;
  if (m_->frame_duration == 0) m_->frame_duration = kFallbackFrameMs;
}

float AnimationSpot::play_time() const { return m_->play_time / 1000.0f; }

float AnimationSpot::frame_duration() const { return m_->frame_duration / 1000.0f; }

float AnimationSpot::current_time() const { return m_->current_time / 1000.0f; }

void AnimationSpot::set_current_time(float seconds) {
  m_->current_time = milliseconds(seconds);
  // Called directly because on_update returns early for a spot that is not playing, and a new time
  // must show its frame there too.
  select_frame_();
  update(0);
}

// A running spot starts over, and a pause is lifted. For a backward run, which counts down from
// the current time, call set_current_time afterwards to choose the starting point.
void AnimationSpot::play() {
  if (!m_->image) return;
  m_->current_time = 0;
  select_frame_();
  update(0);
  m_->playing = true;
  m_->stopped = false;
  m_->paused = false;
}

// Works without an image too. The paused flag stays as it was until play or resume clears it.
bool AnimationSpot::stop() {
  m_->playing = false;
  m_->stopped = true;
  m_->current_time = 0;
  select_frame_();
  return update(0);
}

void AnimationSpot::pause() { m_->paused = true; }

void AnimationSpot::resume() { m_->paused = false; }

// The playing flag survives a pause, which lets resume go on from the same time.
bool AnimationSpot::is_playing() const { return m_->playing && !m_->paused; }

bool AnimationSpot::is_stopped() const { return m_->stopped; }

void AnimationSpot::set_loop(bool loop) { m_->loop = loop; }

bool AnimationSpot::is_loop() const { return m_->loop; }

void AnimationSpot::set_mirrored(bool mirrored) { m_->mirrored = mirrored; }

bool AnimationSpot::is_mirrored() const { return m_->mirrored; }

void AnimationSpot::set_additive(bool additive) { m_->additive = additive; }

bool AnimationSpot::is_additive() const { return m_->additive; }

void AnimationSpot::set_hide_when_stopped(bool hide) { m_->hide_when_stopped = hide; }

void AnimationSpot::set_direction(int direction) { m_->direction = direction; }

int AnimationSpot::direction() const { return m_->direction; }

void AnimationSpot::set_color(const Loom::Color& color) { m_->color = color; }

const Loom::Color& AnimationSpot::color() const { return m_->color; }

void AnimationSpot::set_alpha(float alpha) {
  // Rounded to a byte, so a value read back can differ slightly: 0.5 is stored as 128 and returns
  // as about 0.502.
  m_->color.mAlpha = std::clamp(static_cast<int>(alpha * 255 + 0.5f), 0, 255);
}

float AnimationSpot::alpha() const { return m_->color.mAlpha == 255 ? 1.0f : m_->color.mAlpha / 255.0f; }

void AnimationSpot::set_rotation(float radians) { m_->rotation = radians; }

float AnimationSpot::rotation() const { return m_->rotation; }

void AnimationSpot::set_scale(float scale) { m_->scale = scale; }

float AnimationSpot::scale() const { return m_->scale; }

void AnimationSpot::set_transform(const math::Matrix4& transform) {
  m_->transform = transform;
  // Kept so that draw_frame_ can choose its path without testing the matrix at each draw.
  m_->transform_is_identity = transform.is_identity();
}

const math::Matrix4& AnimationSpot::transform() const { return m_->transform; }

void AnimationSpot::set_position(const math::Vector2<float>& position) {
  // Truncation goes toward zero: 10.75 splits into 10 and 0.75, -3.25 into -3 and -0.25.
  const float whole_x = std::trunc(position.x);
  const float whole_y = std::trunc(position.y);
  BasicSpot::set_position(math::Point2<int>(static_cast<int>(whole_x), static_cast<int>(whole_y)));
  // The fractions must be stored after the base call, since on_position_changed sets them to zero.
  m_->sub_x = position.x - whole_x;
  m_->sub_y = position.y - whole_y;
}

math::Vector2<float> AnimationSpot::float_position() const {
  return {float(rectangle().left) + m_->sub_x, float(rectangle().top) + m_->sub_y};
}

// A move given in whole pixels drops the old fraction, so the spot lands exactly on the pixel.
void AnimationSpot::on_position_changed() {
  m_->sub_x = 0;
  m_->sub_y = 0;
}

const Loom::Rect& AnimationSpot::source_rect() const { return m_->source; }

int AnimationSpot::current_frame() const { return m_->current_frame; }

int AnimationSpot::frame_index_() const {
  // The duration is 0 only until set_play_time first runs.
  if (m_->frame_duration == 0) return 0;
  // The cap covers rounding and the very end of the run: at 1000 ms with 333 ms frames the
  // division gives 3, but the last of 3 frames is 2.
  return std::min(m_->current_time / m_->frame_duration, frame_count() - 1);
}

bool AnimationSpot::select_frame_() {
  if (!m_->frames) return false;
  const int index = frame_index_();
  if (index == m_->current_frame) return false;
  m_->current_frame = index;
  const AnimationFrame& f = m_->frames->frame(unsigned(index));
  // The table stores edges, the source rectangle a size: left 64 and right 128 give a width of 64.
  m_->source = Loom::Rect(f.left, f.top, f.right - f.left, f.bottom - f.top);
  return true;
}

// Moves the time by one step and handles reaching either end. Forward, a time equal to the play
// time still counts as running; backward, 0 does.
bool AnimationSpot::advance_(float seconds) {
  const int step = milliseconds(seconds);
  switch (m_->direction) {
    case 0:
      m_->current_time += step;
      if (m_->current_time <= m_->play_time) return true;
      if (m_->loop) {
        // The overshoot is dropped.
        m_->current_time = 0;
        return true;
      }
      // The last frame is selected before stop goes back to the first. With the time capped at the
      // play time, a nested update of zero length takes the normal return above instead of ending
      // the run again.
      m_->current_time = milliseconds(m_->play_time / 1000.0f);
      select_frame_();
      update(0);
      stop();
      return false;
    case 1:
      m_->current_time -= step;
      if (m_->current_time >= 0) return true;
      if (m_->loop) {
        // A backward loop starts again from the end, where frame_index_ gives the last frame.
        m_->current_time = m_->play_time;
        return true;
      }
      set_current_time(0);
      stop();
      return false;
    default:
      throw_reported(ThrowSite{kAnimationSpotSource, __LINE__, "quern::loom::AnimationSpot::on_update"},
                     Exception("NOT IMPLEMENTED"));
  }
}

// True when another frame was selected or the run has just ended; a step that stays within the
// same frame gives false.
bool AnimationSpot::on_update(float seconds) {
  if (!m_->image || !m_->playing || m_->paused) return false;
  if (!advance_(seconds)) return true;
  return select_frame_();
}

math::Vector2<int> AnimationSpot::frame_offset() const {
  if (!m_->frames) return {};
  const AnimationFrame& f = m_->frames->frame(unsigned(m_->current_frame));
  if (!m_->mirrored) return {f.offset_x, f.offset_y};
  // The space right of the cut becomes the space left of it. In a box 100 wide, a cut from 20 to
  // 50 at offset 10 leaves 60 on its right: 20 + 100 - 50 - 10 = 60.
  return {f.left + m_->frames->frame_dimensions().width - f.right - f.offset_x, f.offset_y};
}

math::Matrix4 AnimationSpot::frame_transform() const {
  const math::Dimensions2<int> box = frame_dimensions();
  const float w = float(box.width);
  const float h = float(box.height);
  AnimationFrame none;
  const AnimationFrame& f = m_->frames ? m_->frames->frame(unsigned(m_->current_frame)) : none;
  const float s = m_->scale;
  math::Matrix4 m;
  // Puts the box centre at the origin, so that the scaling, mirroring and turning below happen
  // about it; the last translation brings it to the spot's centre. The order of these steps must
  // stay.
  m.translate(float(f.offset_x) - w / 2, float(f.offset_y) - h / 2, 0);
  m.scale(math::Vector4<float>(m_->mirrored ? -s : s, s, s, 1));
  m.rotate(math::Matrix3(math::Vector3<float>(0, 0, -1), m_->rotation));
  m.translate(float(rectangle().left) + m_->sub_x + w / 2, float(rectangle().top) + m_->sub_y + h / 2, 0);
  return m;
}

math::Matrix4 AnimationSpot::full_transform() const {
  math::Matrix4 full;
  return math::multiply(full, frame_transform(), m_->transform);
}

void AnimationSpot::on_draw(Loom::Graphics* g) {
  ScopeProfiler scope("AnimationSpot::on_draw()");
  Impl& d = *m_;
  // Drawn while playing, even when paused, or when stopped with hiding switched off.
  if (!d.image || !(d.playing || (d.stopped && !d.hide_when_stopped))) return;
  const int old_mode = g->GetDrawMode();
  if (d.additive) g->SetDrawMode(1);
  {
    // The inner block ends the tint before the draw mode is put back.
    TintScope tint(g, d.color);
    draw_frame_(g);
  }
  if (d.additive) g->SetDrawMode(old_mode);
}

void AnimationSpot::draw_frame_(Loom::Graphics* g) {
  Impl& d = *m_;
  // The own matrix comes first because full_transform already includes the turn, scale, mirroring
  // and fraction of the second path.
  if (!d.transform_is_identity) {
    draw_image_transform(g, d.image.get(), d.source, full_transform());
  } else if (d.rotation != 0 || d.scale != 1 || d.sub_x != 0 || d.sub_y != 0) {
    // The cut's centre through the frame transform is where the turned, scaled cut goes.
    math::Vector3<float> centre(d.source.mWidth / 2.0f, d.source.mHeight / 2.0f, 0);
    // For a 30 x 20 cut at offset (10, 20) in a 100 x 80 box, with scale 2, no turn and the spot
    // at (0, 0), the centre (15, 10) becomes (-25, -10), then (-50, -20), and ends at (0, 20).
    frame_transform().transform_point(centre);
    Loom::Transform t;
    t.Scale(d.mirrored ? -d.scale : d.scale, d.scale);
    t.Rotate(d.rotation);
    t.Translate(centre.x, centre.y);
    g->DrawImageTransform(d.image.get(), t, d.source, 0, 0);
  } else {
    const math::Vector2<int> offset = frame_offset();
    // The offset is already the mirrored one; the flag flips the pixels inside the cut.
    g->DrawImageMirror(d.image.get(), rectangle().left + offset.x, rectangle().top + offset.y, d.source, d.mirrored);
  }
}

void AnimationSpot::copy_from(const AnimationSpot& other) {
  Impl& d = *m_;
  d.playing = d.stopped = d.paused = false;
  d.current_time = 0;
  d.play_time = 0;
  if (other.has_image()) {
    // Image before play time, as the frame duration depends on the new frame count.
    set_image(other.image());
    set_play_time(other.play_time());
  }
  d.loop = other.m_->loop;
  // Additive drawing is only switched on here: a target that already had it keeps it.
  if (other.m_->additive) d.additive = true;
  set_alpha(other.alpha());
  d.hide_when_stopped = other.m_->hide_when_stopped;
  d.direction = other.m_->direction;
  // Must follow set_image, which resizes the spot to the frame box and would overwrite a size set
  // earlier.
  set_dimensions(other.dimensions());
  // The float position carries the fraction over along with the whole pixels.
  set_position(other.float_position());
  d.rotation = other.m_->rotation;
  d.scale = other.m_->scale;
  set_transform(other.m_->transform);
}

// The image is loaded before the play time so that the frame duration can be computed. A node
// without "additive" leaves the spot's flag alone.
void load_animation_spot(AnimationSpot& spot, const std::string& node) {
  Skin& s = skin();
  spot.set_position(s.position(node));
  spot.set_image(s.image(node));
  spot.set_play_time(s.float_value(node, "play_time"));
  spot.set_loop(s.bool_value(node, "loop", false));
  if (s.bool_value(node, "additive", false)) spot.set_additive(true);
}

}  // namespace quern::loom
