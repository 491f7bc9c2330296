#pragma once
// The usage-statistics client: one process-wide object that collects short event texts in a
// queue and, once started, posts them in batches over HTTP from a sender thread of its own. A run
// (start .. finish) keeps unsent records, once-only values, the user id and the counted time in a
// state file. Nothing in the game starts it, so there the records stay in memory.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "q/stopwatch.h"
#include "win32/unknown.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

// Runs the HTTP library's global initialisation once per process; each unit using the library
// holds one. Nothing undoes it.
class HttpLibraryInit {
 public:
  HttpLibraryInit();
};

// Percent-encodes every byte but digits, letters and ~ ! * ( ) ' (lowercase hex digits).
std::string url_encode(const std::string& text);

// 16 lowercase hex digits: the first 8 MD5 bytes of a new GUID's registry text.
std::string make_user_id();

class WebStatistics {
 public:
  // The one client, made at the first call (thread-safe).
  static WebStatistics& instance();
  ~WebStatistics();

  WebStatistics(const WebStatistics&) = delete;
  WebStatistics& operator=(const WebStatistics&) = delete;

  // Queues the record of `value` with the current counters; never sends.
  void post(const std::string& value);
  // Queues `value` only the first time it is given (kept across runs in the state file).
  void post_once(const std::string& value);
  // Starts a sender thread when none runs and records wait.
  void send_pending();

  void set_enabled(bool enabled);
  void set_title(const std::string& title);
  void set_publisher(const std::string& publisher);
  void set_version(const std::string& version);
  void set_language(const std::string& language);

  // A run of the client, its periodic step and its end (which waits for the last send).
  void start(const std::string& state_path);
  void update();
  void finish();
  void new_game();
  // A press on a screen: "#heatmap&group=G&location=L&x=X&y=Y".
  void post_heatmap(const std::string& group, const std::string& location, int x, int y);

  void save_state();
  void load_state();
  // The state file's record. Reading assigns each field as it comes, so a short record keeps
  // what was read; it throws under the stream's exception mask.
  void write_state(quern::io::OStream& out) const;
  void read_state(quern::io::IStream& in);
  void write_ingame_data(quern::io::OStream& out) const;
  void read_ingame_data(quern::io::IStream& in);

  // The records waiting to be sent, oldest first.
  std::deque<std::string> queued() const;
  std::set<std::string> posted_once() const;
  std::string user_id() const;
  uint32_t session_count() const { return session_count_; }
  uint32_t game_count() const { return game_count_; }
  uint64_t game_time() const { return game_time_; }
  uint64_t session_time() const { return session_time_; }
  uint64_t total_time() const { return total_time_; }
  bool sending() const { return sending_; }
  bool started() const { return started_; }
  bool finished() const { return finished_; }

  // The machine facts of the "#hardware" event.
  struct HardwareFacts {
    int32_t screen_width = 0;
    int32_t screen_height = 0;
    uint64_t memory_bytes = 0;  // 0 when unknown
    uint32_t cores = 0;
    uint32_t os_major = 0;
    uint32_t os_minor = 0;
  };
  // Seams: an empty function restores the system's answer.
  static void set_hardware_source(std::function<HardwareFacts()> source);
  static void set_guid_source(std::function<GUID()> source);
  // The host (and port) of the service; empty restores the build's address.
  static void set_service_address(const std::string& address);
  // How long finish waits for the last send before cutting the transfer off.
  static constexpr int kDefaultFinishWaitMs = 10000;
  static void set_finish_wait_ms(int ms);

 private:
  friend class WebStatisticsTestAccess;
  WebStatistics();

  void sender_main_();
  std::string record_(const std::string& value) const;
  void wait_for_sender_();
  // The caller holds the statistics lock.
  void write_state_(quern::io::OStream& out) const;

  std::deque<std::string> queue_;
  std::set<std::string> posted_once_;
  std::string user_id_;
  uint32_t session_count_ = 0;
  uint32_t game_count_ = 0;
  uint64_t game_time_ = 0;
  uint64_t session_time_ = 0;
  uint64_t total_time_ = 0;
  std::string title_;
  std::string publisher_;
  std::string language_;
  std::string version_;
  std::string state_path_;
  quern::Stopwatch send_timer_{quern::Stopwatch::Clock::kMachine};
  std::atomic<bool> sending_{false};
  bool finished_ = true;
  std::thread sender_;
  quern::Stopwatch seconds_timer_{quern::Stopwatch::Clock::kMachine};
  std::atomic<bool> enabled_{true};
  bool started_ = false;
  std::atomic<bool> stop_{false};
};
