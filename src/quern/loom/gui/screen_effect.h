#pragma once
// Push and pop effects: what a screen plays over itself while it arrives or leaves. The screen
// asks is_running once per frame and ends the effect when it answers false; the base plays
// nothing and is over at once.
namespace Loom {
class Graphics;
}

namespace quern::loom {

class BasicScreen;
class Control;

class ScreenEffect {
 public:
  explicit ScreenEffect(BasicScreen* screen) : screen_(screen) {}
  ScreenEffect(const ScreenEffect&) = delete;
  ScreenEffect& operator=(const ScreenEffect&) = delete;
  virtual ~ScreenEffect() = default;

  virtual void stop() {}
  virtual void start() {}
  virtual bool is_running() { return false; }
  virtual void on_update(float seconds) {}
  virtual void on_draw(Loom::Graphics* g) {}

  BasicScreen* screen() const { return screen_; }
  // The control that draws the effect.
  Control* host() const { return host_; }
  void set_host(Control* host) { host_ = host; }
  // Set by the screen while it plays the effect.
  bool running() const { return running_; }
  void set_running(bool running) { running_ = running; }

 private:
  BasicScreen* screen_;
  Control* host_ = nullptr;
  bool running_ = false;
};

// Names the arrival role; plays nothing of its own.
class PushScreenEffect : public ScreenEffect {
 public:
  using ScreenEffect::ScreenEffect;
  ~PushScreenEffect() override = default;
};

}  // namespace quern::loom
