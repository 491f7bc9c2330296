#pragma once
// The loading screen after the logos: the resource group "Common" loads on a worker thread
// while a bar fills smoothly, a bug crawls from the right edge of the window to the left and the
// percentage travels beside it. When the worker is done and the bar is full, the main menu takes
// its place.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <boost/shared_ptr.hpp>

#include "game/screens/fh_basic_screen.h"

namespace Loom {
class LoomAppBase;
}
namespace quern::loom {
class AnimationSpot;
class ResourceManager;
class StringSpot;
}  // namespace quern::loom

namespace quern::fern_hollow {

class GameSession;

// What the loading screens show: the window black, a bar that approaches the loader's progress
// over at least the approach time, the bug crawling from the right edge to the left as it fills,
// the percentage beside the bug, and a fade-in of 0.2 s once drawing has begun.
class LoadingView {
 public:
  // Loads the skin's "Loading" resources for the bar and the font.
  LoadingView(Loom::LoomAppBase* app, int width, int height);
  ~LoadingView();

  // One calculation step of the given length toward the loader's progress.
  void advance(float step, float loader_progress, float approach_time);
  // A click skips the crawl.
  void jump_to(float progress) { shown_progress_ = progress; }
  void update_text();
  void draw(Loom::Graphics* g);

  float shown_progress() const { return shown_progress_; }
  float fade() const { return fade_; }
  const std::shared_ptr<quern::loom::AnimationSpot>& bug() const { return bug_; }
  const quern::loom::StringSpot& text() const { return *text_; }
  const quern::loom::AnimationSpot& progress_bar() const { return *progress_bar_; }

 private:
  void draw_parts_(Loom::Graphics* g);

  Loom::LoomAppBase* app_;
  int width_;
  int height_;
  float fade_ = 0.0f;
  float shown_progress_ = 0.0f;
  bool drawn_ = false;
  std::unique_ptr<quern::loom::AnimationSpot> progress_bar_;
  std::unique_ptr<quern::loom::StringSpot> text_;
  std::shared_ptr<quern::loom::AnimationSpot> bug_;
};

class LS : public FHBasicScreen {
 public:
  // The state shared with the loader thread. The loader publishes the error text before the
  // error flag; the screen reads the text only once it has seen the flag.
  struct Loader {
    quern::loom::ResourceManager* resources = nullptr;
    std::atomic<float> progress{0.0f};
    std::atomic<bool> error{false};
    std::string error_text;
    std::atomic<bool> done{false};
    bool started = false;
  };

  explicit LS(GameSession& session);
  // Stops and joins the loader, then the loaded pictures enter the skin's image cache.
  ~LS() override;

  // The thread's body: 0 when the group is complete (or stopped), -1 after a failure.
  static int32_t loader_thread(Loader* loader);
  // One entry on the calling thread, the group started first.
  static void load_step(Loader* loader);
  void update_text() { view_.update_text(); }
  // The percentage shown for a progress: rounded to the nearest whole number.
  static int percentage_of(float progress);

  float shown_progress() const { return view_.shown_progress(); }
  float fade() const { return view_.fade(); }
  const Loader& loader() const { return loader_; }
  // Empty when no bug picture is available.
  const std::shared_ptr<quern::loom::AnimationSpot>& bug() const { return view_.bug(); }
  const quern::loom::StringSpot& text() const { return view_.text(); }
  const quern::loom::AnimationSpot& progress_bar() const { return view_.progress_bar(); }
  bool loader_running() const { return thread_.joinable() && !thread_ended_.load(); }
  // It pops the top screen once the game's data are in.
  bool leaves_by_itself() const override { return true; }

 protected:
  // The application's loading mode while on the stack: a demo neither records nor replays the
  // updates a loader's speed decides.
  void load() override;
  void unload() override;
  void on_deactivated() override;
  void on_calculate() override;
  void on_click() override;
  void on_draw(Loom::Graphics* g) override;

 private:
  GameSession* session_;
  float step_;
  LoadingView view_;
  float approach_time_ = 8.0f;
  bool leaving_ = false;
  Loader loader_;
  std::atomic<bool> thread_ended_{false};
  std::thread thread_;
};

// The loading screens' bug of a kind the common "root/loading" group names, at the right edge of
// the window and crawling leftwards; empty without a kind or its picture.
std::shared_ptr<quern::loom::AnimationSpot> make_crawling_bug(int window_width);

// Builds the loading screen, keeps it process-wide (releasing the previous one) and queues its
// push on the application's screen system.
void show_loading_screen(GameSession& session);
boost::shared_ptr<LS> loading_screen();
// Shut-down drops the kept screen.
void release_loading_screen();

}  // namespace quern::fern_hollow
