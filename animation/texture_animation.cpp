/*
 * Picks the texture frame to show at a time and passes it to a map. A controller turns the
 * animation time into its own time, asks its animation for a frame index, and sets that on its
 * target. The index comes either from a fixed frame rate or from keyed indices. Each record is
 * read back in the order in which it is written.
 */
#include "animation/texture_animation.h"

#include <climits>
#include <cmath>

#include "animation/map.h"
#include "framework/media/trunc_int.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "animation/stream_failed.h"

namespace quern::loom::a3d {

void TextureSequence::write(io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  stream.write_int32(&frame_time_);
  stream.write_int32(&start_time_);
  stream.write_int32(&frame_count_);
}

void TextureSequence::read(io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  stream.read_int32(&frame_time_);
  stream.read_int32(&start_time_);
  stream.read_int32(&frame_count_);
}

// With start 1, frame time 0.5 and 4 frames, time 2.2 gives 2.4 and so frame 2. Time 0 gives -2,
// whose sign is dropped, so frame 2 again; time 10 gives 18, clamped to frame 3.
int32_t TextureSequence::frame_at(float time) const {
  if (frame_count_ <= 1) return 0;
  const float frames = (time - start_time_) / frame_time_;
  if (!std::isfinite(frames)) return 0;
  int32_t index = Loom::TruncToInt(frames);
  // The most negative index has no positive counterpart and stays negative.
  if (index < 0 && index != INT_MIN) index = -index;
  if (index >= frame_count_) return frame_count_ - 1;
  if (index < 0) return 0;
  return index;
}

float TextureSequence::end_time() const {
  const float length = static_cast<float>(frame_count_) * frame_time_;
  return length + start_time_;
}

void TextureSwitcher::write(io::OStream& stream) const {
  const uint8_t version = 1;
  stream.write_int8(&version);
  stream.write_int32(&end_time_);
  io::write_range(stream, texture_names_.begin(), texture_names_.end(), texture_names_.size());
  keys_.write(stream);
  stream.write_int32(&texture_count_);
  stream.write_int32(&start_time_);
}

void TextureSwitcher::read(io::IStream& stream) {
  uint8_t version = 0;
  stream.read_int8(&version);
  stream.read_int32(&end_time_);
  if (failed(stream)) return;
  io::read_vector(stream, texture_names_);
  if (failed(stream)) return;
  keys_.read(stream);
  if (failed(stream)) return;
  stream.read_int32(&texture_count_);
  if (version != 0)
    stream.read_int32(&start_time_);
  else
    start_time_ = 0;
}

int32_t TextureSwitcher::frame_at(float time) const {
  if (keys_.keys().empty()) return 0;
  int32_t index = keys_.value_at(time);
  // The upper limit comes first, so a count of 0 turns the index into -1 and the next line lifts
  // it to 0.
  if (index >= texture_count_) index = texture_count_ - 1;
  if (index < 0) index = 0;
  return index;
}

// The span ends at the key just added, so keys should be added in ascending time for it to cover
// them all.
void TextureSwitcher::add_key(float time, int32_t index) {
  Keys::Key key;
  key.value = index;
  key.time = time;
  keys_.insert(key);
  keys_.set_start_time(keys_.keys().begin()->time);
  keys_.set_end_time(time);
}

void TextureSwitcher::clear_keys() {
  texture_count_ = 0;
  keys_.clear_keys();
  keys_.set_start_time(0);
  keys_.set_end_time(0);
}

void TextureAnimationController::write(io::OStream& stream) const {
  Controller::write(stream);
  io::write_ptr(stream, animation_);
}

void TextureAnimationController::read(io::IStream& stream) {
  Controller::read(stream);
  if (failed(stream)) return;
  io::read_ptr(stream, animation_);
  if (!animation_) return;
  // These replace the range just read with the base record.
  set_range_begin(animation_->start_time());
  set_range_end(animation_->end_time());
}

void TextureAnimationController::update(float time) {
  if (!enabled()) return;
  const float t = evaluate(time);
  if (!animation_) return;
  // A target that is not a map is left untouched.
  if (auto* map = dynamic_cast<Map*>(target())) map->set_frame(animation_->frame_at(t));
}

}  // namespace quern::loom::a3d
