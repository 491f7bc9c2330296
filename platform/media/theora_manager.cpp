// The manager, its worker threads, the default clock and the data source's destructor.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/media/theora_kit_internal.h"

namespace {
// Holds the first manager constructed, until that manager is destroyed.
std::atomic<TheoraVideoManager*> g_singleton{nullptr};
}

TheoraDataSource::~TheoraDataSource() = default;

TheoraTimer::~TheoraTimer() = default;
void TheoraTimer::update(float seconds) {
  if (!paused_) time_ += seconds;
}
float TheoraTimer::getTime() const { return time_; }
void TheoraTimer::seek(float time) { time_ = time; }
void TheoraTimer::pause() { paused_ = true; }
void TheoraTimer::play() { paused_ = false; }
bool TheoraTimer::isPaused() const { return paused_; }

// Runs with the manager's lock held and takes each clip's lock inside it, so nothing may lock the
// manager while holding a clip. Busy clips are skipped before their lock is touched, since a
// decoding worker holds it for the whole frame. With 3 clips and next_pick 2, clip 2 is tried
// first; if it is chosen, next_pick becomes (2 + 0 + 1) % 3 = 0.
TheoraVideoClip* TheoraVideoManager::Impl::pick_busy_() {
  // Round robin, so one clip cannot starve the others.
  for (size_t i = 0; i < clips.size(); ++i) {
    TheoraVideoClip* clip = clips[(next_pick + i) % clips.size()];
    if (clip->impl_->busy) continue;
    bool wants;
    {
      std::lock_guard<std::mutex> g(clip->impl_->lock);
      wants = clip->impl_->needs_work_();
    }
    if (wants) {
      next_pick = (next_pick + i + 1) % clips.size();
      clip->impl_->busy = true;
      return clip;
    }
  }
  return nullptr;
}

struct TheoraWorkerThread::Impl {
  TheoraVideoManager::Impl* manager;
  std::thread thread;

  void run() {
    TheoraVideoManager::Impl& m = *manager;
    for (;;) {
      TheoraVideoClip* clip = nullptr;
      {
        std::unique_lock<std::mutex> l(m.lock);
        for (;;) {
          // Checked under the lock before every wait, so a stop request made just before the wait
          // is not missed.
          if (m.stopping) return;
          clip = m.pick_busy_();
          if (clip) break;
          m.wake.wait(l);
        }
      }
      {
        // Only the clip's lock is held while decoding, so other workers can go on picking. The
        // busy mark keeps destroyVideoClip from deleting the clip meanwhile.
        std::lock_guard<std::mutex> g(clip->impl_->lock);
        clip->impl_->decode_one_();
      }
      {
        std::lock_guard<std::mutex> g(m.lock);
        clip->impl_->busy = false;
      }
      // Wakes idle workers and a destroyVideoClip waiting for this clip.
      m.wake.notify_all();
    }
  }
};

TheoraWorkerThread::TheoraWorkerThread(TheoraVideoManager* manager) : impl_(new Impl) {
  // Set before the thread starts, because run() reads it at once.
  impl_->manager = manager->impl_.get();
  impl_->thread = std::thread([this] { impl_->run(); });
}

TheoraWorkerThread::~TheoraWorkerThread() {
  // The manager has asked every worker to stop before destroying them.
  if (impl_->thread.joinable()) impl_->thread.join();
}

TheoraVideoManager::TheoraVideoManager(int worker_threads) : impl_(new Impl) {
  impl_->worker_count = std::max(0, worker_threads);
  for (int i = 0; i < impl_->worker_count; ++i) impl_->workers.emplace_back(new TheoraWorkerThread(this));
  TheoraVideoManager* none = nullptr;
  g_singleton.compare_exchange_strong(none, this);
}

TheoraVideoManager::~TheoraVideoManager() {
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  // Destroying the workers joins their threads, so none is still decoding when the clips are
  // deleted.
  impl_->workers.clear();
  for (TheoraVideoClip* clip : impl_->clips) delete clip;
  impl_->clips.clear();
  TheoraVideoManager* self = this;
  // Gives up the singleton slot only if this manager holds it.
  g_singleton.compare_exchange_strong(self, nullptr);
}

TheoraVideoManager* TheoraVideoManager::getSingletonPtr() { return g_singleton.load(); }

// Takes over the source, which also goes when open() fails. The clip is listed only after it is
// fully set up, so no worker sees a half-built one.
TheoraVideoClip* TheoraVideoManager::createVideoClip(TheoraDataSource* source, int output_mode, int queue_size,
                                                     int stride) {
  if (!source) return nullptr;
  auto impl = std::make_unique<TheoraVideoClip::Impl>(impl_.get(), source);
  TheoraVideoClip::Impl& c = *impl;
  if (!c.decoder.open()) return nullptr;  // the source goes with impl
  const platform::media::PlaneGeometry& g = c.decoder.geometry();
  c.width = g.pic_width;
  c.height = g.pic_height;
  c.stride = std::max(stride, c.width);
  c.frame_count = c.decoder.frame_count();
  c.frame_duration = static_cast<float>(c.decoder.frame_duration());
  c.output_mode = output_mode == TheoraVideoClip::kOutputAlphaLuma ? output_mode : TheoraVideoClip::kOutputColour;
  // Zero or less means 8, and a clip of 5 frames queues at most 5.
  c.queue_size = std::min(queue_size > 0 ? queue_size : 8, c.frame_count);
  TheoraVideoClip* clip = new TheoraVideoClip(std::move(impl));
  {
    std::lock_guard<std::mutex> l(impl_->lock);
    impl_->clips.push_back(clip);
  }
  impl_->wake.notify_all();
  return clip;
}

void TheoraVideoManager::destroyVideoClip(TheoraVideoClip* clip) {
  if (!clip) return;
  {
    std::unique_lock<std::mutex> l(impl_->lock);
    auto it = std::find(impl_->clips.begin(), impl_->clips.end(), clip);
    if (it == impl_->clips.end()) return;
    // Taken off the list first, so no worker can pick it again during the wait.
    impl_->clips.erase(it);
    // A worker may be decoding it right now.
    impl_->wake.wait(l, [&] { return !clip->impl_->busy; });
  }
  delete clip;
}

void TheoraVideoManager::update(float seconds) {
  // Works on a copy, so the lock is free while the clips update.
  std::vector<TheoraVideoClip*> clips;
  {
    std::lock_guard<std::mutex> l(impl_->lock);
    clips = impl_->clips;
  }
  for (TheoraVideoClip* clip : clips) clip->update(seconds);
}

int TheoraVideoManager::getNumWorkerThreads() const { return impl_->worker_count; }
