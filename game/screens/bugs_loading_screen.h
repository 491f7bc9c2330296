#pragma once
// The popup that loads the pictures of the day's bug kinds before the day starts: a loader thread
// loads the pictures while the loading screens' bar, bug and percentage show the progress, and
// the main thread hands them to the game's caches. A kind that fails is left out; the day then
// starts with what is loaded, and the rest loads when first needed.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/farm/bug_animation_selecter.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/loading_screen.h"

namespace quern::fern_hollow {

class Farm;
class GameSession;
class ResourceManager;

namespace bugs_loading {

class LS : public FHBasicScreen {
 public:
  // One bug kind: its folder and picture sets are read on the main thread (property holders
  // are not to be made elsewhere), the pictures loaded by the thread.
  struct Kind {
    std::string type;
    std::string folder;
    std::vector<std::string> animations;
    std::vector<BugAnimationSelecter::Images> pictures;
  };
  // Shared with the loader thread.
  struct Loader {
    boost::shared_ptr<ResourceManager> resources;
    std::atomic<float> progress{0.33f};
    std::atomic<bool> stop{false};
    std::set<std::string> kinds;
    Farm* farm = nullptr;
    std::vector<Kind> work;
  };

  LS(GameSession& session, const std::set<std::string>& kinds);
  // Stops the loader after its current kind and joins it.
  ~LS() override;

  // Main thread, before the loader: the work for each of `kinds`.
  static void plan(Loader* loader);
  // Loads the planned pictures only. 0 when every kind is loaded or the loader was stopped, -1
  // when a kind failed (the others still load).
  static int32_t loader_thread(Loader* loader);
  // Main thread, after the loader: the game's picture caches keep every fully loaded kind.
  static void install(Loader* loader);

  float shown_progress() const { return view_.shown_progress(); }
  const Loader& loader() const { return loader_; }
  bool loader_ended() const { return loader_ended_.load(); }
  // A thread could not be started: the kinds were loaded on the calling thread.
  bool loaded_in_place() const { return loaded_in_place_; }
  // It pops the top screen once the pictures are in.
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
  // A field of the shared design; this screen reaches its application without it.
  [[maybe_unused]] GameSession* session_;
  float step_;
  LoadingView view_;
  float approach_time_ = 5.0f;
  bool leaving_ = false;
  bool loaded_in_place_ = false;
  Loader loader_;
  std::atomic<bool> loader_ended_{false};
  bool installed_ = false;
  std::thread thread_;
};

}  // namespace bugs_loading

// Pushes the popup for the kinds (never empty: all of the day's) and notes it as shown.
void show_bugs_loading_screen(GameSession& session, const std::set<std::string>& kinds);
// The game screen holds the day while this is true.
bool is_bugs_loading_shown();
boost::shared_ptr<bugs_loading::LS> bugs_loading_screen();
// Shut-down drops the kept screen.
void release_bugs_loading_screen();

}  // namespace quern::fern_hollow
