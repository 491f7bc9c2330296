#pragma once
// A scripted run of the game's main function recorded as a demo, and the demo played back from
// the same start without the script: both runs must end on the same frame and leave the same
// player files, byte for byte (the replay's in its copies of them, the player's own untouched). Each run has a process of its own (the game keeps process-wide
// state); the demo and what each run left pass through a folder the test shares with them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/start_up/game_main_fixture.h"
#include "platform/d3d9/png_file.h"

namespace game_main_test {

class DemoReplayTest : public GameMainTest {
 protected:
  // What one run left: the last frame shown and the player's files (path below the data folder
  // -> bytes).
  struct RunOutcome {
    Pixels frame;
    std::map<std::string, std::string> files;
  };

  // Records the script's run, replays it, and checks both ended alike. recorded runs in the
  // recording's process once the run is over: the script's own findings. Both runs start with the
  // player's folders empty, or holding a copy of player_start (a game left by an earlier run).
  void expect_identical_replay(const ScriptedApp::Script& script, const std::function<void()>& recorded = {},
                               const std::string& player_start = "") {
    const std::string shared = shared_folder();
    IN_OWN_PROCESS({
      demo_run_(shared, "recorded", script, player_start);
      if (recorded) recorded();
    });
    IN_OWN_PROCESS(demo_run_(shared, "replayed", nullptr, player_start));
    const RunOutcome original = read_outcome_(shared + "/" + run_name_ + "recorded");
    const RunOutcome replayed = read_outcome_(shared + "/" + run_name_ + "replayed");
    ASSERT_FALSE(original.frame.argb.empty()) << "the recorded run kept no frame";
    expect_same_frames_(original.frame, replayed.frame);
    expect_same_files_(original.files, replayed.files);
  }

  // The folder the test shares with the processes of its runs, which start the test again: made
  // once, in the test's own process.
  std::string shared_folder() {
    if (!std::getenv(kSharedVariable)) {
      shared_made_ = std::make_unique<test_support::ScratchFolder>("fh-demo-replay");
      setenv(kSharedVariable, shared_made_->path().c_str(), 1);
    }
    return std::getenv(kSharedVariable);
  }

  void TearDown() override {
    if (shared_made_) unsetenv(kSharedVariable);
    shared_made_.reset();
    GameMainTest::TearDown();
  }

  // Runs of one test that share the folder keep their demos and outcomes apart by this prefix.
  std::string run_name_;

 private:
  static constexpr const char* kSharedVariable = "FH_DEMO_REPLAY_FOLDER";
  static constexpr const char* kDemoName = "run.dmo";
  // Playback leaves out the script's skips of the logos and the loading bars, which then run
  // their whole course: updates the replay may take beyond the recording's limit.
  static constexpr int kReplayExtraUpdates = 3000;

  std::unique_ptr<test_support::ScratchFolder> shared_made_;

  // One run in a process of its own: recording with the script, or playing the demo without
  // one. Its last frame and the player's files land in shared/name.
  void demo_run_(const std::string& shared, const std::string& name, const ScriptedApp::Script& script,
                 const std::string& player_start) {
    const std::string demo = shared + "/" + run_name_ + kDemoName;
    platform::set_command_line({"fernhollow", script ? "-record" : "-play", "-demofile=" + demo});
    if (!script) update_limit_ += kReplayExtraUpdates;
    if (!player_start.empty()) copy_folder(player_start, player_home().path());
    // A replay plays on copies: the player's own files stay byte for byte as they were.
    const std::map<std::string, std::string> players_files = script ? std::map<std::string, std::string>{}
                                                                    : players_own_files_();
    // Where a recording with sparse frames drew them, for its replay to draw there too.
    const std::string draws = shared + "/" + run_name_ + "draws.txt";
    std::vector<ScriptedApp::DrawPoint> drawn;
    std::set<ScriptedApp::DrawPoint> plan;
    if (!script) {
      std::ifstream in(draws);
      for (int update = 0, point = 0; in >> update >> point;) plan.emplace(update, point);
    }
    const std::function<void(ScriptedApp&)> configure = configure_app_;
    configure_app_ = [&, configure, script](ScriptedApp& app) {
      if (configure) configure(app);
      if (script) app.draw_log = &drawn;
      else app.draw_plan = &plan;
    };
    Pixels last;
    bool stuck = false;
    int app_updates = 0;
    // The last frame shown: the window still stands while the screens are cleared.
    const int status = run(script, [&](const char* step) {
      if (std::string(step) != "screens cleared" || !app_) return;
      last = app_->frame();
      stuck = app_->stuck;
      app_updates = app_->updates;
    });
    configure_app_ = configure;
    if (script) {
      std::ofstream out(draws);
      for (const ScriptedApp::DrawPoint& point : drawn) out << point.first << ' ' << point.second << '\n';
    }
    std::fprintf(stderr, "%s: %d updates, status %d\n", name.c_str(), app_updates, status);
    EXPECT_EQ(status, 0) << name;
    EXPECT_FALSE(stuck) << name << " did not end";
    ASSERT_TRUE(fs::exists(demo)) << name;
    const fs::path out = fs::path(shared) / (run_name_ + name);
    fs::create_directories(out / "player");
    std::ofstream frame(out / "frame.argb", std::ios::binary);
    const int32_t size[2] = {last.width, last.height};
    frame.write(reinterpret_cast<const char*>(size), sizeof size);
    frame.write(reinterpret_cast<const char*>(last.argb.data()), static_cast<std::streamsize>(last.argb.size() * 4));
    // The game's own files of the player: saved games, profiles, options, caches. Not the
    // registry, which playback answers from the demo and leaves alone, nor the resource loader's
    // load times, measured on the machine's clock.
    if (!script) {
      EXPECT_EQ(players_own_files_(), players_files) << name << " changed the player's own files";
    }
    const fs::path data = script ? player_home() / "data" : player_home() / "state/Stonebrook/FernHollow/replay/data";
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
      if (!entry.is_regular_file() || entry.path().extension() == ".dmo" || entry.path().filename() == "grm.dat")
        continue;
      const fs::path to = out / "player" / fs::relative(entry.path(), data);
      fs::create_directories(to.parent_path());
      fs::copy_file(entry.path(), to);
    }
    std::fflush(stdout);
  }

  // Every file of the player's data and settings folders (path -> bytes).
  static std::map<std::string, std::string> players_own_files_() {
    std::map<std::string, std::string> files;
    for (const char* folder : {"data", "config"}) {
      const fs::path root = player_home() / folder;
      if (!fs::exists(root)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
          files[fs::relative(entry.path(), player_home().path()).string()] = test_support::ReadWholeFile(entry.path());
    }
    return files;
  }

  static RunOutcome read_outcome_(const std::string& folder) {
    RunOutcome outcome;
    std::ifstream frame(folder + "/frame.argb", std::ios::binary);
    int32_t size[2] = {0, 0};
    if (frame.read(reinterpret_cast<char*>(size), sizeof size) && size[0] > 0 && size[1] > 0) {
      outcome.frame.width = size[0];
      outcome.frame.height = size[1];
      outcome.frame.argb.resize(static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]));
      frame.read(reinterpret_cast<char*>(outcome.frame.argb.data()),
                 static_cast<std::streamsize>(outcome.frame.argb.size() * 4));
      if (!frame) outcome.frame.argb.clear();
    }
    const fs::path player = fs::path(folder) / "player";
    if (fs::exists(player))
      for (const auto& entry : fs::recursive_directory_iterator(player))
        if (entry.is_regular_file())
          outcome.files[fs::relative(entry.path(), player).string()] = test_support::ReadWholeFile(entry.path());
    return outcome;
  }

  // Both frames land in $FH_TOUR_FRAMES when they differ, for looking at them.
  static void expect_same_frames_(const Pixels& recorded, const Pixels& replayed) {
    ASSERT_EQ(replayed.width, recorded.width);
    ASSERT_EQ(replayed.height, recorded.height);
    size_t differing = 0, first = 0;
    for (size_t i = recorded.argb.size(); i-- > 0;)
      if (recorded.argb[i] != replayed.argb[i]) {
        ++differing;
        first = i;
      }
    EXPECT_EQ(differing, 0u) << "pixels differ, the first at (" << first % recorded.width << ", "
                             << first / recorded.width << ")";
    const char* folder = std::getenv("FH_TOUR_FRAMES");
    if (differing == 0 || !folder) return;
    for (const auto& [name, frame] : {std::pair<const char*, const Pixels*>{"demo_recorded", &recorded},
                                      std::pair<const char*, const Pixels*>{"demo_replayed", &replayed}})
      platform::d3d9::write_png(std::string(folder) + "/" + name + ".png", frame->argb.data(), frame->width,
                                frame->height, false);
  }

  static void expect_same_files_(const std::map<std::string, std::string>& recorded,
                                 const std::map<std::string, std::string>& replayed) {
    std::string names_recorded, names_replayed;
    for (const auto& file : recorded) names_recorded += file.first + " ";
    for (const auto& file : replayed) names_replayed += file.first + " ";
    EXPECT_EQ(names_replayed, names_recorded);
    EXPECT_FALSE(recorded.empty()) << "the recorded run left no player file";
    for (const auto& [name, bytes] : recorded) {
      const auto other = replayed.find(name);
      if (other == replayed.end()) continue;
      size_t at = 0;
      while (at < bytes.size() && at < other->second.size() && bytes[at] == other->second[at]) ++at;
      EXPECT_TRUE(bytes == other->second) << name << ": " << bytes.size() << " bytes recorded, "
                                          << other->second.size() << " replayed, the first difference at " << at;
    }
  }
};

}  // namespace game_main_test
