// Clips: the frame queue, the clock, and conversion of due frames to pixels.
#include <algorithm>
#include <cmath>

#include "platform/media/theora_kit_internal.h"
#include "platform/yuv_tables.h"

// Empty until convert_ has run for this frame, which getNextFrame does before handing it out.
unsigned char* TheoraVideoFrame::getBuffer() { return pixels_.data(); }
int TheoraVideoFrame::getFrameNumber() const { return number_; }
float TheoraVideoFrame::getTimeToDisplay() const { return time_; }

bool TheoraVideoClip::Impl::needs_work_() const {
  // After the end there is work only if the clip loops and the last pass delivered a frame;
  // without that last test, a stream that yields nothing would be restarted for ever.
  return static_cast<int>(queue.size()) < queue_size && (!end_of_stream || (auto_restart && frames_this_loop > 0));
}

// True means progress, not necessarily a new frame: reaching the end or passing over a frame also
// returns true, and the caller just calls again. False means there is nothing to do or the restart
// failed.
bool TheoraVideoClip::Impl::decode_one_() {
  if (!needs_work_()) return false;
  if (end_of_stream) {
    if (!decoder.restart()) return false;
    ++decode_loop;
    end_of_stream = false;
    frames_this_loop = 0;
    // A seek target applies to the pass it was set for; the next loop shows its frames from the
    // first.
    skip_below = 0;
  }
  platform::media::DecodedFrame d;
  // Frames before a seek target are decoded for their references only.
  if (!decoder.next(d, skip_below)) {
    end_of_stream = true;
    return true;
  }
  // Counted before the test below, so a pass whose frames were passed over still counts as having
  // delivered some.
  ++frames_this_loop;
  if (d.number < skip_below || d.number >= frame_count) return true;
  auto f = std::unique_ptr<TheoraVideoFrame>(new TheoraVideoFrame);
  f->number_ = d.number;
  f->loop_ = decode_loop;
  f->time_ = static_cast<float>(d.number * static_cast<double>(frame_duration));
  f->y_ = std::move(d.y);
  f->u_ = std::move(d.u);
  f->v_ = std::move(d.v);
  queue.push_back(std::move(f));
  return true;
}

// Without worker threads the calling thread does the decoding, until the queue is full or the
// stream has no more to give. Callers hold the lock.
void TheoraVideoClip::Impl::fill_if_synchronous_() {
  if (manager->worker_count != 0) return;
  while (decode_one_()) {
  }
}

bool TheoraVideoClip::Impl::due_(const TheoraVideoFrame& f) const {
  // Frame times start over in each loop, so loops are compared first: with the clock at 0.1 in
  // loop 1, a frame at 9.9 from loop 0 is due. The small tolerance below absorbs float rounding.
  if (f.loop_ != time_loop) return f.loop_ < time_loop;
  return f.time_ <= timer->getTime() + 1e-4f;
}

void TheoraVideoClip::Impl::convert_(TheoraVideoFrame& f) {
  // Pixels are kept per mode, so asking again for the same frame costs nothing, while a changed
  // output mode converts it anew.
  if (f.converted_mode_ == output_mode) return;
  const platform::media::PlaneGeometry& g = decoder.geometry();
  const platform::media::YuvTables& t = platform::media::yuv_tables();
  f.pixels_.assign(static_cast<size_t>(stride) * height * 4, 0);
  const int chroma_width = g.frame_width >> g.chroma_x_shift;
  for (int y = 0; y < height; ++y) {
    // Chroma is looked up from the position in the full frame, not in the picture: with pic_x = 3,
    // x = 1 and a shift of 1, the sample is 4 >> 1 = 2.
    const int fy = g.pic_y + y;
    const uint8_t* yrow = f.y_.data() + static_cast<size_t>(fy) * g.frame_width;
    const size_t crow = static_cast<size_t>(fy >> g.chroma_y_shift) * chroma_width;
    uint8_t* out = f.pixels_.data() + static_cast<size_t>(y) * stride * 4;
    for (int x = 0; x < width; ++x) {
      const int fx = g.pic_x + x;
      const int luma = yrow[fx];
      uint8_t* px = out + static_cast<size_t>(x) * 4;
      if (output_mode == kOutputAlphaLuma) {
        px[0] = px[1] = px[2] = 255;
        px[3] = t.L(luma);
        continue;
      }
      const int u = f.u_[crow + (fx >> g.chroma_x_shift)];
      const int v = f.v_[crow + (fx >> g.chroma_x_shift)];
      px[0] = static_cast<uint8_t>(t.blue(luma, u));
      px[1] = static_cast<uint8_t>(t.green(luma, u, v));
      px[2] = static_cast<uint8_t>(t.red(luma, v));
      px[3] = 255;
    }
  }
  f.converted_mode_ = output_mode;
}

// The caller holds the lock. Clearing the queue destroys its frames, including one handed out by
// getNextFrame. Both loop counters return to 0, so the clock and the new frames agree.
void TheoraVideoClip::Impl::seek_locked_(float time) {
  const float duration = frame_duration * static_cast<float>(frame_count);
  time = std::clamp(time, 0.0f, duration);
  queue.clear();
  timer->seek(time);
  time_loop = decode_loop = 0;
  // The tolerance keeps a quotient such as 24.99999 from falling back to frame 24. A seek to the
  // very end would give frame_count, so it is held to the last frame.
  int target = static_cast<int>(std::floor(time / frame_duration + 1e-4f));
  target = std::min(target, frame_count - 1);
  // Decoding starts again from the first frame, and skip_below makes decode_one_ pass over those
  // before the target.
  end_of_stream = !decoder.restart();
  frames_this_loop = 0;
  skip_below = target;
}

TheoraVideoClip::TheoraVideoClip(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
TheoraVideoClip::~TheoraVideoClip() = default;

int TheoraVideoClip::getWidth() const { return impl_->width; }
int TheoraVideoClip::getHeight() const { return impl_->height; }
int TheoraVideoClip::getStride() const { return impl_->stride; }
float TheoraVideoClip::getDuration() const { return impl_->frame_duration * static_cast<float>(impl_->frame_count); }
int TheoraVideoClip::getNumFrames() const { return impl_->frame_count; }
float TheoraVideoClip::getFPS() const { return 1.0f / impl_->frame_duration; }
float TheoraVideoClip::getTimingCount() const { return impl_->frame_duration * 1000.0f; }
std::string TheoraVideoClip::getName() const { return impl_->source->description(); }
int TheoraVideoClip::getQueueSize() const { return impl_->queue_size; }

void TheoraVideoClip::setOutputMode(int mode) {
  if (mode != kOutputAlphaLuma && mode != kOutputColour) return;
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->output_mode = mode;
}

int TheoraVideoClip::getOutputMode() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->output_mode;
}

int TheoraVideoClip::getNumReadyFrames() {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->fill_if_synchronous_();
  return static_cast<int>(impl_->queue.size());
}

// Returns the latest due frame, or null if none is due. With frames at 0, 0.04, 0.08 and 0.12 and
// the clock at 0.09, the first two are dropped and 0.08 is returned. It stays in the queue and
// belongs to the clip, so repeated calls may return it again until popFrame.
TheoraVideoFrame* TheoraVideoClip::getNextFrame() {
  bool dropped = false;
  TheoraVideoFrame* frame = nullptr;
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->fill_if_synchronous_();
    auto& q = impl_->queue;
    while (q.size() >= 2 && impl_->due_(*q[1])) {
      q.pop_front();
      dropped = true;
    }
    if (!q.empty() && impl_->due_(*q.front())) {
      impl_->convert_(*q.front());
      frame = q.front().get();
    }
  }
  // Dropping made room in the queue; the manager is told after the lock is released.
  if (dropped) impl_->manager->notify();
  return frame;
}

// Destroys the front frame, so a pointer to it from getNextFrame is no longer valid.
void TheoraVideoClip::popFrame() {
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    if (!impl_->queue.empty()) impl_->queue.pop_front();
  }
  impl_->manager->notify();
}

void TheoraVideoClip::update(float seconds) {
  std::lock_guard<std::mutex> g(impl_->lock);
  Impl& c = *impl_;
  if (c.timer->isPaused()) return;
  c.timer->update(seconds);
  const float duration = c.frame_duration * static_cast<float>(c.frame_count);
  float t = c.timer->getTime();
  if (t >= duration) {
    if (c.auto_restart) {
      // Whole loops move into time_loop and the rest stays on the clock: 23.5 s in a 10 s clip
      // adds 2 loops and leaves 3.5. Without auto restart the clock is held at the duration, which
      // is what isDone looks for.
      const float loops = std::floor(t / duration);
      t = std::max(0.0f, t - loops * duration);
      c.time_loop += static_cast<int>(loops);
    } else {
      t = duration;
    }
    c.timer->seek(t);
  }
  c.fill_if_synchronous_();
}

TheoraTimer* TheoraVideoClip::getTimer() {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->timer;
}

void TheoraVideoClip::setTimer(TheoraTimer* timer) {
  std::lock_guard<std::mutex> g(impl_->lock);
  // Null goes back to the clip's own timer. Another timer is kept as a plain pointer, so it must
  // outlive its use here.
  impl_->timer = timer ? timer : &impl_->own_timer;
}

void TheoraVideoClip::play() {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->timer->play();
}

void TheoraVideoClip::pause() {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->timer->pause();
}

bool TheoraVideoClip::isPaused() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->timer->isPaused();
}

void TheoraVideoClip::stop() {
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->timer->pause();
    impl_->seek_locked_(0.0f);
  }
  impl_->manager->notify();
}

bool TheoraVideoClip::isDone() {
  std::lock_guard<std::mutex> g(impl_->lock);
  const float duration = impl_->frame_duration * static_cast<float>(impl_->frame_count);
  return !impl_->auto_restart && impl_->timer->getTime() >= duration;
}

void TheoraVideoClip::setAutoRestart(bool restart) {
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->auto_restart = restart;
  }
  // Turning looping on can give an ended stream work again, so the manager is notified.
  impl_->manager->notify();
}

bool TheoraVideoClip::getAutoRestart() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->auto_restart;
}

void TheoraVideoClip::seek(float time) {
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->seek_locked_(time);
  }
  impl_->manager->notify();
}
