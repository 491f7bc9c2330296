/*
 * Event texts enter through post and post_once, which stamp them with the current counters and
 * append them to a queue. send_pending claims the sending_ flag and starts sender_main_ on its own
 * thread, which packs the oldest records into form posts, removes them only after a successful
 * transfer and then saves the state. The statistics lock guards the queue and the texts the sender
 * reads, while a second lock guards the replaceable sources and the service address. start has to
 * run first, since update and finish do nothing before it.
 */
#include "online/web_statistics.h"

#include <curl/curl.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <list>
#include <mutex>
#include <random>
#include <sstream>

#include "q/crypt/md5.h"
#include "q/file.h"
#include "q/guid_text.h"
#include "q/io/containers.h"
#include "q/io/file_stream.h"
#include "q/io/io_block.h"
#include "q/log.h"
#include "q/scope_profiler.h"
#include "win32/sysinfo.h"

#ifndef FH_STATS_URL
// The host the sender falls back on while no service address is set; a build can define its own.
#define FH_STATS_URL "127.0.0.1"
#endif

namespace web_statistics_detail {

// Process-wide pieces that must outlive the client: each is made before the client's first
// construction, so it is destroyed after the client at exit.
std::mutex& stats_lock() {
  // Not recursive: a method holding it must not call another that locks it. That is why
  // write_state_ exists beside write_state, and why new_game releases it before calling post.
  static std::mutex lock;
  return lock;
}

quern::LogChannel& ws_log() {
  static quern::LogChannel channel("quern.ws", 4, 0);
  return channel;
}

// Guards the two sources and the service address below. The sources are also called while it is
// held, so a source must not call one of the set_ functions that take it.
std::mutex& seams_lock() {
  static std::mutex lock;
  return lock;
}
std::function<WebStatistics::HardwareFacts()>& hardware_source() {
  static std::function<WebStatistics::HardwareFacts()> source;
  return source;
}
std::function<GUID()>& guid_source() {
  static std::function<GUID()> source;
  return source;
}
std::string& service_address() {
  static std::string address;
  return address;
}
std::atomic<int> finish_wait_ms{WebStatistics::kDefaultFinishWaitMs};

constexpr std::size_t kMaxRecordsPerRequest = 250;
// Compared after a record has been appended, so a body can exceed this by up to one encoded
// record.
constexpr std::size_t kBodyLimit = 10000;
// Compared with the time summed over all runs: 4200 seconds are 70 minutes.
constexpr uint64_t kHourMarkSeconds = 4200;
// Five minutes between the sends that update starts.
constexpr uint64_t kSendIntervalMs = 300000;

// A query that fails leaves its fields at zero, except the core count, which falls back to 1.
WebStatistics::HardwareFacts system_hardware() {
  WebStatistics::HardwareFacts facts;
  facts.screen_width = GetSystemMetrics(SM_CXSCREEN);
  facts.screen_height = GetSystemMetrics(SM_CYSCREEN);
  struct sysinfo info {};
  // totalram counts units of mem_unit bytes. Widening it first keeps the product in 64 bits where
  // the field itself is narrower.
  if (::sysinfo(&info) == 0) facts.memory_bytes = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  facts.cores = cores > 0 ? static_cast<uint32_t>(cores) : 1;
  struct utsname name {};
  if (::uname(&name) == 0) {
    unsigned major = 0, minor = 0;
    // A release such as "5.15.0-generic" gives 5 and 15. One number is enough, and the minor then
    // stays 0.
    if (std::sscanf(name.release, "%u.%u", &major, &minor) >= 1) {
      facts.os_major = major;
      facts.os_minor = minor;
    }
  }
  return facts;
}

std::string version_message(int stored, const char* block) {
  return "Attempt to load a newer version (" + std::to_string(stored) + ") of io-block " + block +
         ". The maximum supported loadable version: 0";
}

// libcurl takes any count other than the full size as a write error, so the whole size is claimed
// although the answer is dropped. Without a write callback the answer would go to standard output.
size_t discard_answer(char*, size_t size, size_t count, void*) { return size * count; }

// A nonzero result makes libcurl abort the transfer, so curl_easy_perform fails and the batch
// stays in the queue.
int stop_check(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

}  // namespace web_statistics_detail

namespace wsd = web_statistics_detail;

HttpLibraryInit::HttpLibraryInit() {
  static std::once_flag done;
  std::call_once(done, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

namespace {
// Runs the initialisation while static objects are built, ahead of any sender thread rather than
// inside one.
HttpLibraryInit web_statistics_http_init;
}  // namespace

// "a-b=1" becomes "a%2db%3d1". Three output characters per byte is the worst case, hence the
// reserve.
std::string url_encode(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    // Where char is signed, a byte above 127 would be negative and its shifted value would index
    // outside kDigits.
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '~' || b == '!' ||
        b == '*' || b == '(' || b == ')' || b == '\'') {
      out += c;
    } else {
      out += '%';
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

std::string make_user_id() {
  GUID guid;
  {
    std::lock_guard<std::mutex> hold(wsd::seams_lock());
    // An empty source means a random GUID. The lock covers the test and the call, so the source
    // can't be swapped between them.
    guid = wsd::guid_source() ? wsd::guid_source()() : quern::random_guid();
  }
  std::ostringstream text;
  text << guid;
  const std::string bytes = text.str();
  quern::crypt::Md5 md5;
  md5.init();
  md5.update(bytes.data(), static_cast<unsigned>(bytes.size()));
  md5.finish();
  static const char kDigits[] = "0123456789abcdef";
  std::string id;
  const unsigned char* digest = md5.value();
  for (int i = 0; i < 8; ++i) {
    id += kDigits[digest[i] >> 4];
    id += kDigits[digest[i] & 15];
  }
  return id;
}

WebStatistics& WebStatistics::instance() {
  // Both results are ignored; the calls only force construction. The client's destructor runs
  // finish, which still needs this lock.
  wsd::stats_lock();
  wsd::ws_log();
  static WebStatistics client;
  return client;
}

WebStatistics::WebStatistics() = default;

// finish returns at once if the run has ended or never began, yet send_pending may have started a
// thread without a run. Raising stop_ cuts its transfer off, and the join is required because
// destroying a joinable std::thread terminates the process.
WebStatistics::~WebStatistics() {
  finish();
  stop_ = true;
  if (sender_.joinable()) sender_.join();
}

void WebStatistics::set_hardware_source(std::function<HardwareFacts()> source) {
  std::lock_guard<std::mutex> hold(wsd::seams_lock());
  wsd::hardware_source() = std::move(source);
}

void WebStatistics::set_guid_source(std::function<GUID()> source) {
  std::lock_guard<std::mutex> hold(wsd::seams_lock());
  wsd::guid_source() = std::move(source);
}

void WebStatistics::set_service_address(const std::string& address) {
  std::lock_guard<std::mutex> hold(wsd::seams_lock());
  wsd::service_address() = address;
}

void WebStatistics::set_finish_wait_ms(int ms) { wsd::finish_wait_ms = ms; }

// The caller holds the statistics lock. Session 3, game 1, 120 and 45 seconds give
// "session=3&game=1&stime=120&gtime=45&value=#new_game". The value comes last because it may carry
// "&" fields of its own; the sender encodes the whole record, so these don't split the request.
std::string WebStatistics::record_(const std::string& value) const {
  return "session=" + std::to_string(session_count_) + "&game=" + std::to_string(game_count_) +
         "&stime=" + std::to_string(session_time_) + "&gtime=" + std::to_string(game_time_) + "&value=" + value;
}

void WebStatistics::post(const std::string& value) {
  // While disabled, a value is dropped, not held back for later.
  if (!enabled_) return;
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  queue_.push_back(record_(value));
}

void WebStatistics::post_once(const std::string& value) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  // The set holds the bare value, not the stamped record, so changed counters don't make it new.
  if (!posted_once_.insert(value).second) return;
  queue_.push_back(record_(value));
}

void WebStatistics::send_pending() {
  if (sending_) return;
  {
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    if (queue_.empty()) return;
  }
  // Two callers can both pass the checks above, but exchange returns false to just one of them,
  // which then owns sender_.
  if (sending_.exchange(true)) return;
  // The last run has cleared `sending`, so it sends nothing more; it may still be saving.
  if (sender_.joinable()) sender_.join();
  // wait_for_sender_ leaves stop_ raised, and stop_check would then abort the new run's transfers.
  stop_ = false;
  sender_ = std::thread([this] { sender_main_(); });
}

// Affects new posts and update. Records already queued stay and can still be sent by send_pending
// or finish.
void WebStatistics::set_enabled(bool enabled) { enabled_ = enabled; }
// The sender reads these texts under the lock.
void WebStatistics::set_title(const std::string& title) {
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  title_ = title;
}
void WebStatistics::set_publisher(const std::string& publisher) {
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  publisher_ = publisher;
}
void WebStatistics::set_version(const std::string& version) {
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  version_ = version;
}
void WebStatistics::set_language(const std::string& language) {
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  language_ = language;
}

// Returns a copy made under the lock, as the sender removes records from the live queue on its own
// thread.
std::deque<std::string> WebStatistics::queued() const {
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  return queue_;
}

std::set<std::string> WebStatistics::posted_once() const {
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  return posted_once_;
}

std::string WebStatistics::user_id() const {
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  return user_id_;
}

void WebStatistics::sender_main_() {
  std::string address;
  {
    std::lock_guard<std::mutex> hold(wsd::seams_lock());
    // The address is copied, so the lock isn't held during the transfers.
    address = wsd::service_address().empty() ? std::string(FH_STATS_URL) : wsd::service_address();
  }
  const std::string url = "http://" + address + "/ws/ws.php";
  // Without a handle the loop below still builds one body, then leaves with the queue untouched.
  CURL* handle = curl_easy_init();
  if (handle) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "WebStatistics 1");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Keeps libcurl from using signals for timeouts, which doesn't suit a process with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &wsd::discard_answer);
    // No meter is printed with a transfer callback; it lets finish cut a stalled transfer off.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &wsd::stop_check);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop_);
  }
  // Built once per run of the sender, so a title or language set meanwhile shows up in the next
  // run.
  std::string prefix;
  {
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    prefix = "user=" + user_id_ + "&publisher=" + publisher_ + "&title=" + title_ + "&language=" + language_ +
             "&version=" + version_;
  }
  // Once it has said so, this run no longer owns `sending`: the next run may have set it.
  bool left = false;
  // Each pass sends one batch. With a 100-byte prefix and 100 bytes per encoded record, the body
  // is 10000 bytes after 99 records, which is not over the limit, and 10100 after 100, so 100
  // records go out and the next pass starts with the rest.
  for (;;) {
    std::string body = prefix;
    std::size_t count = 0;
    // Only this thread removes records, so an index into the queue stays on the same record.
    for (std::size_t index = 0;;) {
      std::string record;
      {
        std::lock_guard<std::mutex> hold(wsd::stats_lock());
        if (index >= queue_.size()) {
          // Seen empty and left in one step under the lock: a record posted after this finds no
          // sender and starts one, and a record posted before it is sent by this one.
          if (index == 0) {
            sending_ = false;
            left = true;
          }
          break;
        }
        record = queue_[index];
      }
      body += "&post" + std::to_string(index) + "=" + url_encode(record);
      ++count;
      // Testing after the append lets at least one record into each request; a record longer than
      // the limit would otherwise block the queue for good.
      if (body.size() > wsd::kBodyLimit) break;
      if (++index == wsd::kMaxRecordsPerRequest) break;
    }
    if (count == 0 || !handle) break;
    // The size has to be set before the copy, because libcurl uses it to decide how many bytes to
    // copy.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body.c_str());
    // On failure the run ends and the batch stays queued for a later send_pending or, through the
    // state file, a later run.
    if (curl_easy_perform(handle) != CURLE_OK) break;
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    // Records posted during the transfer were appended behind the batch, so the first count
    // entries are the ones sent.
    for (std::size_t i = 0; i < count && !queue_.empty(); ++i) queue_.pop_front();
  }
  if (handle) curl_easy_cleanup(handle);
  // Writes the shortened queue, so that records already sent are not loaded and sent again by the
  // next run.
  save_state();
  if (!left) sending_ = false;
}

// Calls write_state_, as the lock is already held. Exceptions must not leave it: it also runs on
// the sender thread, where an escaping one would end the process.
void WebStatistics::save_state() {
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  try {
    quern::create_file_directories(state_path_);
    quern::io::OFStream out(state_path_.c_str(), 18, 13);
    write_state_(out);
    out.close();
  } catch (...) {
    // A later save tries again.
  }
}

void WebStatistics::write_state(quern::io::OStream& out) const {
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  write_state_(out);
}

// The order of the fields is the file format and must match read_state. The session time isn't
// stored, and the game counters go through write_ingame_data.
void WebStatistics::write_state_(quern::io::OStream& out) const {
  const int32_t version = 0;
  out.write_int32(&version);
  quern::io::write_range(out, queue_.begin(), queue_.end(), queue_.size());
  quern::io::write_range(out, posted_once_.begin(), posted_once_.end(), posted_once_.size());
  out.write_string(user_id_);
  out.write_int64(static_cast<const void*>(&total_time_));
  out.write_int32(&session_count_);
}

void WebStatistics::load_state() {
  bool loaded = false;
  if (quern::file_exists(state_path_)) {
    try {
      quern::io::IFStream in(state_path_.c_str(), 1, 13);
      read_state(in);
      loaded = true;
    } catch (...) {
      // A missing, newer or broken file: a new id and a fresh file.
    }
  }
  if (loaded) return;
  // Made before the statistics lock is taken, as make_user_id takes the other lock.
  const std::string id = make_user_id();
  {
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    user_id_ = id;
  }
  // Saved at once, so the new id survives a run that never reaches finish.
  save_state();
}

void WebStatistics::read_state(quern::io::IStream& in) {
  int32_t version = 0;
  in.read_int32(&version);
  // Version 0 is the newest known. load_state catches the exception and carries on with a new id.
  if (version > 0) throw quern::io::IOVersionException(wsd::version_message(version, "ws_version"));
  // Stream reads go into locals outside the lock, which is then held only for the assignment.
  std::list<std::string> records;
  quern::io::read_list(in, records);
  std::set<std::string> once;
  quern::io::read_set(in, once);
  {
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    queue_.assign(records.begin(), records.end());
    posted_once_ = std::move(once);
  }
  std::string id;
  in.read_string(id);
  {
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    user_id_ = id;
  }
  uint64_t total = 0;
  in.read_int64(static_cast<void*>(&total));
  {
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    total_time_ = total;
  }
  uint32_t sessions = 0;
  in.read_int32(&sessions);
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  session_count_ = sessions;
}

// The path must be set before loading, and loading must precede the increment: a stored count of 4
// makes this session 5, and "#start" already carries that number.
void WebStatistics::start(const std::string& state_path) {
  finished_ = false;
  {
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    state_path_ = state_path;
  }
  load_state();
  {
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    ++session_count_;
  }
  post("#start");
  HardwareFacts facts;
  {
    std::lock_guard<std::mutex> hold(wsd::seams_lock());
    facts = wsd::hardware_source() ? wsd::hardware_source()() : wsd::system_hardware();
  }
  // For a 1920 by 1080 screen, 8589934592 bytes, 8 cores and system 5.15 the text is
  // "#hardware&lx=1920&ly=1080&mem=8192&cores=8&os=5.15". The stored set keeps it from repeating
  // in later runs until one of the facts changes.
  post_once("#hardware&lx=" + std::to_string(facts.screen_width) + "&ly=" + std::to_string(facts.screen_height) +
            "&mem=" + std::to_string(facts.memory_bytes >> 20) + "&cores=" + std::to_string(facts.cores) +
            "&os=" + std::to_string(facts.os_major) + "." + std::to_string(facts.os_minor));
  started_ = true;
  send_pending();
  // Read before the record holds the log's lock: the sender logs its file work under ours.
  const std::string id = user_id();
  if (quern::LogRecord record = wsd::ws_log().log("User id: ")) record << id << std::endl;
}

void WebStatistics::update() {
  if (!enabled_ || !started_) return;
  // The test holds on each later call too; post_once keeps it to one record.
  if (total_time_ > wsd::kHourMarkSeconds) post_once("#hour");
  if (send_timer_.elapsed_ms() > wsd::kSendIntervalMs) {
    send_timer_.restart(0);
    send_pending();
  }
  const int64_t ticks = seconds_timer_.elapsed_ticks();
  const int64_t frequency = quern::Stopwatch::frequency();
  const uint64_t seconds = static_cast<uint64_t>(ticks / frequency);
  // Returning before the restart lets short intervals add up to a full second. With 1000 ticks per
  // second, 2500 elapsed ticks credit 2 seconds and carry 500 over.
  if (seconds == 0) return;
  {
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    session_time_ += seconds;
    total_time_ += seconds;
    // Before the first game, time counts towards the session and the total only.
    if (game_count_ != 0) game_time_ += seconds;
  }
  // Whole ticks, not milliseconds, carry over, so no fraction is lost.
  seconds_timer_.restart(ticks - static_cast<int64_t>(seconds) * frequency);
}

void WebStatistics::new_game() {
  {
    std::lock_guard<std::mutex> hold(wsd::stats_lock());
    // Counted before the post, so the first game's "#new_game" record already says game=1 and
    // gtime=0.
    ++game_count_;
    game_time_ = 0;
  }
  post("#new_game");
}

void WebStatistics::post_heatmap(const std::string& group, const std::string& location, int x, int y) {
  post("#heatmap&group=" + group + "&location=" + location + "&x=" + std::to_string(x) + "&y=" + std::to_string(y));
}

// Polls every 5 ms until the sender gives up sending_ or the wait runs out. stop_ then aborts a
// transfer still under way, and the join also waits for the sender's last save, so the call can
// take somewhat longer than the set wait.
void WebStatistics::wait_for_sender_() {
  if (!sender_.joinable()) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wsd::finish_wait_ms.load());
  while (sending_ && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop_ = true;
  sender_.join();
}

void WebStatistics::finish() {
  if (finished_ || !started_) return;
  quern::ScopeProfiler scope("WebStatistics::finish()", false, false);
  // Makes a second call, such as the destructor's, return early; start clears it for a new run.
  finished_ = true;
  post("#exit");
  // Saved before sending, so "#exit" is on disk even if the transfer fails or is cut off.
  save_state();
  send_pending();
  wait_for_sender_();
}

void WebStatistics::write_ingame_data(quern::io::OStream& out) const {
  const int32_t version = 0;
  out.write_int32(&version);
  out.write_int32(&game_count_);
  out.write_int64(static_cast<const void*>(&game_time_));
}

void WebStatistics::read_ingame_data(quern::io::IStream& in) {
  int32_t version = 0;
  in.read_int32(&version);
  if (version > 0) throw quern::io::IOVersionException(wsd::version_message(version, "ws_ingame_data"));
  uint32_t games = 0;
  uint64_t time = 0;
  in.read_int32(&games);
  in.read_int64(static_cast<void*>(&time));
  // Both values are read before either is assigned, so a read that throws leaves the counters as
  // they were.
  std::lock_guard<std::mutex> hold(wsd::stats_lock());
  game_count_ = games;
  game_time_ = time;
}
