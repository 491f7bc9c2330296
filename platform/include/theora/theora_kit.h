#pragma once
// The Theora video kit: a manager makes clips from data sources and decodes their frames ahead
// into a queue, on its worker threads (or, with no workers, on the caller's thread whenever the
// clip is asked for frames). The caller moves each clip's clock and takes the frame that is due.
//
// Fixed here: frames are width x height 32-bit pixels in memory-image layout (bytes B, G, R, A).
// Output mode 5 gives opaque colour; mode 3 gives white with the luma in alpha. YCbCr is BT.601
// studio range (Y 16 is black, 235 white). The timing count is milliseconds per frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where the compressed stream comes from. The clip owns its data source.
class TheoraDataSource {
 public:
  virtual ~TheoraDataSource();
  // Reads up to n bytes; answers the count read (0 at the end).
  virtual int read(void* buffer, int n) = 0;
  // What the source is, for messages (a path).
  virtual std::string description() = 0;
  // Moves to an absolute position from the start.
  virtual void seek(int64_t position) = 0;
  virtual int64_t size() = 0;
  virtual int64_t position() = 0;
};

// A clip's clock in seconds. It moves only through update, and not while paused.
class TheoraTimer {
 public:
  virtual ~TheoraTimer();
  virtual void update(float seconds);
  virtual float getTime() const;
  virtual void seek(float time);
  virtual void pause();
  virtual void play();
  virtual bool isPaused() const;

 private:
  float time_ = 0.0f;
  bool paused_ = false;
};

// One decoded picture, owned by its clip's queue.
class TheoraVideoFrame {
 public:
  // Rows of getStride() pixels, height rows, 4 bytes a pixel, in the clip's output mode.
  unsigned char* getBuffer();
  // The frame's number in the stream, from 0, and its time from the start in seconds.
  int getFrameNumber() const;
  float getTimeToDisplay() const;

 private:
  friend class TheoraVideoClip;
  TheoraVideoFrame() = default;
  int number_ = 0;
  int loop_ = 0;  // how many times the clip had restarted when it was decoded
  float time_ = 0.0f;
  int converted_mode_ = -1;
  std::vector<uint8_t> y_, u_, v_;  // the decoded planes, converted on demand
  std::vector<uint8_t> pixels_;
};

class TheoraVideoManager;

class TheoraVideoClip {
 public:
  enum OutputMode { kOutputAlphaLuma = 3, kOutputColour = 5 };

  int getWidth() const;
  int getHeight() const;
  // Pixels between the starts of two rows of a frame (the width unless asked otherwise).
  int getStride() const;
  float getDuration() const;
  int getNumFrames() const;
  float getFPS() const;
  // Milliseconds per frame.
  float getTimingCount() const;
  std::string getName() const;

  void setOutputMode(int mode);
  int getOutputMode() const;

  // Frames decoded and waiting, and how many the queue holds at most.
  int getNumReadyFrames();
  int getQueueSize() const;

  // The frame due at the clock: frames whose successor is already due are dropped first; null
  // when the next frame is not due yet or none is decoded. It stays in the queue until popFrame.
  TheoraVideoFrame* getNextFrame();
  void popFrame();

  // Moves the clock (not while paused). Past the end the clip starts again from frame 0 when it
  // restarts automatically; otherwise the clock stops at the duration and the clip is done.
  void update(float seconds);
  TheoraTimer* getTimer();
  // Another clock, owned by the caller; null returns to the clip's own.
  void setTimer(TheoraTimer* timer);

  void play();
  void pause();
  bool isPaused() const;
  // Pauses and goes back to frame 0.
  void stop();
  bool isDone();
  void setAutoRestart(bool restart);
  bool getAutoRestart() const;
  // Drops the queue and decodes again from the frame at that time.
  void seek(float time);

 private:
  friend class TheoraVideoManager;
  friend class TheoraWorkerThread;
  struct Impl;
  explicit TheoraVideoClip(std::unique_ptr<Impl> impl);
  ~TheoraVideoClip();
  std::unique_ptr<Impl> impl_;
};

// Decodes frames for the manager's clips, one frame of one clip at a time.
class TheoraWorkerThread {
 public:
  explicit TheoraWorkerThread(TheoraVideoManager* manager);
  ~TheoraWorkerThread();
  TheoraWorkerThread(const TheoraWorkerThread&) = delete;
  TheoraWorkerThread& operator=(const TheoraWorkerThread&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class TheoraVideoManager {
 public:
  // Zero workers decode on the caller's thread. The first manager made is the process-wide one
  // until it is destroyed.
  explicit TheoraVideoManager(int worker_threads = 1);
  ~TheoraVideoManager();
  TheoraVideoManager(const TheoraVideoManager&) = delete;
  TheoraVideoManager& operator=(const TheoraVideoManager&) = delete;

  // The process-wide manager, or null.
  static TheoraVideoManager* getSingletonPtr();

  // A clip over the source, which it takes in every case (deleted here when no clip is made).
  // queue_size 0 takes the default (8, at most the number of frames); stride 0 makes rows as
  // wide as the picture. Null when the source holds no Theora stream.
  TheoraVideoClip* createVideoClip(TheoraDataSource* source, int output_mode = TheoraVideoClip::kOutputColour,
                                   int queue_size = 0, int stride = 0);
  void destroyVideoClip(TheoraVideoClip* clip);
  // Moves every clip's clock.
  void update(float seconds);
  int getNumWorkerThreads() const;

 private:
  friend class TheoraWorkerThread;
  friend class TheoraVideoClip;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
