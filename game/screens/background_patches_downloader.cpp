/*
 * Brings missing patches in on a worker thread while the game goes on. The worker polls the
 * session's downloader until it is finished with its list, collects the patches not yet installed
 * and downloads them one by one. Its only output to the main thread is a text path kept under a
 * mutex, which the per-frame delivery call takes and turns into a popup. One instance exists at a
 * time, and stopping it joins the thread.
 */
#include "game/screens/background_patches_downloader.h"

#include <chrono>
#include <exception>
#include <memory>

#include "game/progress/config_values.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/screen_system_access.h"
#include "online/patches_downloader.h"
#include "q/log.h"
#include "src/quern/loom/gui/screen_system.h"

namespace quern::fern_hollow {

namespace background_patches_detail {


std::unique_ptr<BackgroundPatchesDownloader>& running_instance() {
  static std::unique_ptr<BackgroundPatchesDownloader> instance;
  return instance;
}

quern::LogChannel& background_log() {
  // Allocated once and never freed, so a worker still ending during static destruction can log.
  static quern::LogChannel* channel = new quern::LogChannel("quern.patches", 2, 0);
  return *channel;
}

}  // namespace background_patches_detail

namespace bpd = background_patches_detail;

const char* const kPatchesDownloadedTextPath = "root/@patches_download_successful";

BackgroundPatchesDownloader::BackgroundPatchesDownloader(GameSession& session) : session_(&session) {
  thread_ = std::thread([this] { run_(); });
}

BackgroundPatchesDownloader::~BackgroundPatchesDownloader() {
  // Set before the join; otherwise the join would wait for all remaining downloads.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::string BackgroundPatchesDownloader::take_message() {
  std::lock_guard<std::mutex> hold(message_lock_);
  std::string message;
  message.swap(message_);
  return message;
}

void BackgroundPatchesDownloader::run_() {
  try {
    work_();
  } catch (const std::exception& e) {
    // An exception leaving a thread function would end the whole program, so it stops here as a
    // log line.
    if (quern::LogRecord record = bpd::background_log().log("Background patches: ")) record << e.what() << std::endl;
  }
  // Also reached after an early stop or a logged exception, so it does not mean success.
  done_ = true;
}

void BackgroundPatchesDownloader::work_() {
  std::shared_ptr<quern::loom::patches::PatchesDownloader> downloader;
  for (;;) {
    if (stop_) return;
    downloader = session_->patches_downloader();
    if (!downloader) return;
    if (downloader->is_finished()) break;
    // The reference is let go before the sleep and fetched anew, so a waiting worker does not keep
    // the downloader alive.
    downloader.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (unsigned i = 0; i < downloader->patch_count(); ++i) {
    if (!quern::loom::patches::is_patch_installed(downloader->patch(i))) to_download_.insert(static_cast<int>(i));
  }
  if (to_download_.empty()) return;
  const quern::loom::patches::DownloadProgress stop_requested = [this](float) { return stop_.load(); };
  for (const int index : to_download_) {
    downloader->download(static_cast<unsigned>(index), stop_requested);
    // Checked after each patch, so a stopped run leaves no message.
    if (stop_) return;
  }
  std::lock_guard<std::mutex> hold(message_lock_);
  message_ = kPatchesDownloadedTextPath;
}

void start_background_patches(GameSession& session) {
  // A finished worker still counts as running until stop_background_patches() clears it.
  if (!game_config_values().use_auto_patches_updates.value() || bpd::running_instance()) return;
  // The patch address is read here, on the main thread: property holders may not be made on the
  // worker's (the property managers keep no lock over their holders).
  session.patches_downloader();
  bpd::running_instance() = std::make_unique<BackgroundPatchesDownloader>(session);
}

void stop_background_patches() { bpd::running_instance().reset(); }

BackgroundPatchesDownloader* background_patches() { return bpd::running_instance().get(); }

void deliver_background_patches_message() {
  BackgroundPatchesDownloader* running = background_patches();
  if (!running) return;
  const std::string path = running->take_message();
  if (path.empty()) return;
  App* app = running->session().app();
  quern::loom::ScreenSystem* screens = screen_system();
  if (!app || !screens) return;
  if (boost::shared_ptr<quern::screens::Screen> message = patches_message_maker().make(*app, path))
    screens->push_popup(message);
}

PatchesMessageMaker& patches_message_maker() {
  static PatchesMessageMaker maker;
  return maker;
}

}  // namespace quern::fern_hollow
