#pragma once
// Fetches, on a thread of its own, every patch the patch server offers that is not installed yet,
// and tells the player once the downloads are over. The patch list, the downloads and the
// installed records belong to the game session's patches downloader. The worker never touches
// the screens: it hands the message's text path to the main thread, which shows it.
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <boost/shared_ptr.hpp>

#include "game/screens/maker.h"
#include "src/quern/loom/gui/screen.h"

namespace quern::loom {
class App;
}

namespace quern::fern_hollow {

class GameSession;

class BackgroundPatchesDownloader {
 public:
  explicit BackgroundPatchesDownloader(GameSession& session);
  // Stops a running download at its next progress report and waits for the worker.
  virtual ~BackgroundPatchesDownloader();
  BackgroundPatchesDownloader(const BackgroundPatchesDownloader&) = delete;
  BackgroundPatchesDownloader& operator=(const BackgroundPatchesDownloader&) = delete;

  GameSession& session() const { return *session_; }
  // The text path the worker handed over, once; empty while none waits.
  std::string take_message();
  // The worker has ended.
  bool is_done() const { return done_.load(); }

 private:
  void run_();
  void work_();

  GameSession* session_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::set<int> to_download_;
  std::mutex message_lock_;
  std::string message_;
  std::thread thread_;
};

// The path of the text shown when the downloads are over.
extern const char* const kPatchesDownloadedTextPath;

// With "game/@use_auto_patches_updates" set and no instance running, starts one over the session.
void start_background_patches(GameSession& session);
// Stops and joins the running instance, if any. The program calls it before the game session goes.
void stop_background_patches();
// The running instance; null before the first start and after a stop.
BackgroundPatchesDownloader* background_patches();
// Main thread, once a frame: pushes as a popup the message the worker handed over, made by the
// message maker.
void deliver_background_patches_message();

// Makes the popup that shows the text at the path (an OK-only message, no answer).
using PatchesMessageMaker = Maker<boost::shared_ptr<quern::screens::Screen>(quern::loom::App&, const std::string&)>;
PatchesMessageMaker& patches_message_maker();

}  // namespace quern::fern_hollow
