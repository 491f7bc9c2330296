#pragma once
// The parts of the kit's classes that only the kit sees.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/theora_decoder.h"
#include "theora/theora_kit.h"

struct TheoraVideoManager::Impl {
  // Guards the clip list, the busy marks and the stop request; workers wait on `wake`.
  std::mutex lock;
  std::condition_variable wake;
  std::vector<TheoraVideoClip*> clips;
  size_t next_pick = 0;
  bool stopping = false;
  std::vector<std::unique_ptr<TheoraWorkerThread>> workers;
  int worker_count = 0;

  // Tells the workers that a clip may want frames again.
  void notify() {
    { std::lock_guard<std::mutex> g(lock); }
    wake.notify_all();
  }
  // A clip with room in its queue, marked busy; null when none needs work. With `lock` held.
  TheoraVideoClip* pick_busy_();
};

struct TheoraVideoClip::Impl {
  Impl(TheoraVideoManager::Impl* m, TheoraDataSource* s) : manager(m), source(s), decoder(s) {}

  TheoraVideoManager::Impl* manager;
  std::unique_ptr<TheoraDataSource> source;
  // Guards everything below, the decoder included.
  std::mutex lock;
  platform::media::TheoraDecoder decoder;
  int width = 0, height = 0, stride = 0, frame_count = 0;
  float frame_duration = 0.0f;
  int output_mode = kOutputColour;
  int queue_size = 8;
  std::deque<std::unique_ptr<TheoraVideoFrame>> queue;
  TheoraTimer own_timer;
  TheoraTimer* timer = &own_timer;
  bool auto_restart = false;
  int decode_loop = 0;      // restarts of the decoder since the last seek
  int time_loop = 0;        // restarts of the clock since the last seek
  int frames_this_loop = 0;
  int skip_below = 0;       // frames before a seek target are decoded but not queued
  bool end_of_stream = false;
  bool busy = false;        // a worker is decoding it (guarded by the manager's lock)

  bool needs_work_() const;
  // Decodes one frame into the queue; false when there was nothing to do.
  bool decode_one_();
  // With no workers, the caller's thread fills the queue.
  void fill_if_synchronous_();
  bool due_(const TheoraVideoFrame& f) const;
  void convert_(TheoraVideoFrame& f);
  void seek_locked_(float time);
};
