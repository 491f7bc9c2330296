#pragma once
// A spot playing a sprite animation: the frames of one image, cut by the frame table the skin
// has for it, stepped through in time, optionally looped or backwards, mirrored, tinted, drawn
// additively, turned, scaled, placed at sub-pixel positions and moved by a matrix of its own.
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "q/math/matrix4.h"
#include "q/math/vector2.h"
#include "src/quern/loom/gui/spot.h"

namespace Loom {
class Image;
}

namespace quern::loom {

class AnimationData;

class AnimationSpot : public BasicSpot {
 public:
  AnimationSpot();
  ~AnimationSpot() override;

  // A new spot copied from this one (see copy_from).
  virtual std::unique_ptr<AnimationSpot> clone() const;

  // The frame table becomes the language skin's for the image, and the spot as large as its
  // frame box; no frame is selected until the time moves.
  void set_image(const std::shared_ptr<Loom::Image>& image);
  const std::shared_ptr<Loom::Image>& image() const;
  bool has_image() const;
  const std::shared_ptr<AnimationData>& animation() const;
  // 0 and 0 x 0 without a frame table.
  int frame_count() const;
  math::Dimensions2<int> frame_dimensions() const;

  // Whole milliseconds; each frame lasts the play time over the frame count at this call, or
  // 100 ms when that rounds to 0 or there are no frames.
  void set_play_time(float seconds);
  float play_time() const;
  float frame_duration() const;
  float current_time() const;
  void set_current_time(float seconds);
  // From the start; nothing without an image.
  void play();
  // Back to the first frame, stopped.
  bool stop();
  void pause();
  void resume();
  bool is_playing() const;
  bool is_stopped() const;

  void set_loop(bool loop);
  bool is_loop() const;
  void set_mirrored(bool mirrored);
  bool is_mirrored() const;
  void set_additive(bool additive);
  bool is_additive() const;
  // A stopped spot shows its first frame only when this is off.
  void set_hide_when_stopped(bool hide);
  // 0 forwards, 1 backwards; any other value throws at the next update.
  void set_direction(int direction);
  int direction() const;

  // White draws untinted.
  void set_color(const Loom::Color& color);
  const Loom::Color& color() const;
  // Clamped to 0..1, stored in the tint's alpha.
  void set_alpha(float alpha);
  float alpha() const;
  void set_rotation(float radians);
  float rotation() const;
  void set_scale(float scale);
  float scale() const;
  // Applied after the spot's own placement.
  void set_transform(const math::Matrix4& transform);
  const math::Matrix4& transform() const;

  using BasicSpot::set_position;
  // The whole part moves the rectangle; the fraction is kept and drawn.
  void set_position(const math::Vector2<float>& position);
  math::Vector2<float> float_position() const;

  // The current frame's rectangle in the image (x, y, width, height); -1 before any.
  const Loom::Rect& source_rect() const;
  int current_frame() const;
  // Where the current frame's rectangle lies in the frame box, mirrored when the spot is.
  math::Vector2<int> frame_offset() const;
  // The frame box centred, scaled (mirrored), turned, then moved to the spot's centre.
  math::Matrix4 frame_transform() const;
  // The frame transform, then the spot's own transform.
  math::Matrix4 full_transform() const;

  // Timing, flags, alpha, size, position, rotation, scale and transform of the other; its
  // tint colour and mirroring are not taken, and it starts neither playing nor stopped.
  void copy_from(const AnimationSpot& other);

 protected:
  void on_draw(Loom::Graphics* g) override;
  bool on_update(float seconds) override;
  void on_position_changed() override;

 private:
  struct Impl;
  int frame_index_() const;
  // True when another frame was selected.
  bool select_frame_();
  // False once a run without looping has ended.
  bool advance_(float seconds);
  // The current frame by the first path that fits: the own matrix, a turn, scale or fraction
  // of a pixel, else a plain (mirrored) blit.
  void draw_frame_(Loom::Graphics* g);

  std::unique_ptr<Impl> m_;
};

// The spot at the language skin's node: its position, the image whose resource id is the node's
// path, "play_time" (required), "loop" and "additive".
void load_animation_spot(AnimationSpot& spot, const std::string& node);

}  // namespace quern::loom
