/*
 * Asks one randomly drawn server for an XML patch list on a background thread, keeps the entries
 * that fit this language and game version, and schedules removal of downloaded archives no longer
 * on it. The thread fills available_ and then sets finished_ with a release store; readers poll
 * is_finished before using the list, which does not change afterwards. A requested patch goes into
 * a temporary file, has its digest checked, and is then either moved into place and registered at
 * once or queued as a swap for the next start. Process-wide limits, the server draw and the maker
 * sit behind function-local statics, each with its own mutex.
 */
#include "online/patches_downloader.h"

#include <curl/curl.h>
#include <pugixml.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

#include "framework/shell/loom_app_base.h"
#include "online/delayed_patch_actions.h"
#include "online/patch_mounting.h"
#include "online/web_statistics.h"
#include "platform/text.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/guid_text.h"
#include "q/io/file_stream.h"
#include "q/log.h"
#include "q/split_list.h"
#include "q/text.h"
#include "src/quern/loom/paths.h"
#include "src/quern/loom/version_block.h"

namespace quern::loom::patches {

namespace patches_downloader_detail {

// Read and binary; write, truncate; bad, fail and skipped throw.
constexpr int kIdReadMode = 1;
constexpr int kIdWriteMode = 18;
constexpr int kIdFailureMask = 13;
constexpr const char* kIdDemoBlock = "installation_id";
constexpr double kPatchGameVersion = 1.029;

// The channel is allocated once and not freed, so code that logs while static objects are being
// destroyed still finds it alive.
quern::LogChannel& downloader_log() {
  static quern::LogChannel* channel = new quern::LogChannel("quern.patches", 2, 0);
  return *channel;
}

void log_failure(const std::string& what, const std::string& detail) {
  if (quern::LogRecord record = downloader_log().log("Patches: ")) record << what << ": " << detail << std::endl;
}

// A function-local static exists from its first use, so a maker can be installed even during
// another file's static initialisation. Hold this lock for every access to maker_slot.
std::mutex& maker_lock() {
  static std::mutex lock;
  return lock;
}

PatchesDownloaderMaker& maker_slot() {
  static PatchesDownloaderMaker maker;
  return maker;
}

std::string id_file_path() { return quern::loom::user_path(kInstallationIdFile); }

// The UTF-8 attribute as wide text, then in the ANSI code page.
std::string narrow_value(const pugi::xml_attribute& attribute) {
  // A missing attribute reads as empty text in pugixml, so callers get an empty string rather than
  // an error. The conversion matters because these values are compared with the language id and
  // used in file names.
  const std::wstring wide = pugi::as_wide(attribute.value());
  std::string narrow;
  quern::to_narrow(wide.c_str(), static_cast<int>(wide.size()), narrow);
  return narrow;
}

bool has_allowed_scheme(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos) return true;  // the transfer takes a bare address as http
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https";
}

// Only http and https, also after redirections; the transfer runs on a thread of its own.
void restrict_transfer(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Without this libcurl may use signals for timeouts, which is unsuitable in a process with
  // several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

// A non-zero result makes libcurl abort the transfer. The flag is the downloader's stop_, so the
// destructor can end a running list request instead of waiting for it to complete.
int list_stop_check(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

int download_progress_trampoline(void* progress, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                 curl_off_t ulnow) {
  return report_download_progress(static_cast<const DownloadProgress*>(progress), static_cast<double>(dltotal),
                                  static_cast<double>(dlnow), static_cast<double>(ultotal),
                                  static_cast<double>(ulnow));
}

// The list as it arrives, up to its limit.
struct ListReceiver {
  std::string text;
  size_t limit = 0;
  bool too_large = false;
};

// Returning 0 for a non-empty block makes libcurl fail the transfer. The subtraction cannot wrap,
// because the stored size is capped at the limit first: with a limit of 1000 and 900 bytes held, a
// block of 100 fits and one of 101 is refused whole. Here a limit of 0 admits no data, unlike
// DownloadTarget, where 0 means unlimited.
size_t list_write_trampoline(char* data, size_t size, size_t count, void* receiver) {
  ListReceiver& list = *static_cast<ListReceiver*>(receiver);
  if (size * count > list.limit - std::min(list.limit, list.text.size())) {
    list.too_large = true;
    return 0;
  }
  return append_response_text(data, size, count, &list.text);
}

std::mutex& limits_lock() {
  static std::mutex lock;
  return lock;
}

TransferLimits& limits_slot() {
  static TransferLimits limits;
  return limits;
}

// The server draw's own sequence (the C run-time's constants), apart from the game's generator.
struct ServerDraw {
  // Guards both fields below, so concurrent draws neither seed twice nor reuse a state.
  std::mutex lock;
  bool seeded = false;
  uint32_t state = 0;
};

ServerDraw& server_draw() {
  static ServerDraw draw;
  return draw;
}

size_t download_write_trampoline(char* data, size_t size, size_t count, void* target) {
  return write_download_data(data, size, count, static_cast<DownloadTarget*>(target));
}

// A failure is logged and swallowed so that the caller carries on. The second handler is for
// thrown objects not derived from std::exception, which have no message to show; the path is
// logged instead.
void schedule_or_log(const DelayedPatchActions& actions) {
  try {
    schedule_delayed_actions(actions);
  } catch (const std::exception& e) {
    log_failure("cannot write the delayed actions", e.what());
  } catch (...) {
    log_failure("cannot write the delayed actions", delayed_actions_path());
  }
}

}  // namespace patches_downloader_detail

namespace pdd = patches_downloader_detail;

namespace {
HttpLibraryInit patches_downloader_http_init;
}  // namespace

void split_languages(std::set<std::string>& languages, const std::string& text) {
  languages.clear();
  std::vector<std::string> pieces;
  quern::fern_hollow::split_list(pieces, text);
  languages.insert(pieces.begin(), pieces.end());
}

size_t append_response_text(char* data, size_t size, size_t count, std::string* text) {
  text->append(data, size * count);
  return size * count;
}

size_t write_download_data(char* data, size_t size, size_t count, DownloadTarget* target) {
  // Any result other than the count passed in stops the transfer, so 0 serves as the refusal for a
  // non-empty block here and below.
  if (!target) return 0;
  const unsigned long long bytes = static_cast<unsigned long long>(size) * count;
  // Checked before the file is opened, so an oversized first block leaves no file behind. The cap
  // on written keeps the subtraction from wrapping, as in the list's receiver.
  if (target->limit != 0 && bytes > target->limit - std::min(target->limit, target->written)) {
    target->too_large = true;
    return 0;
  }
  target->written += bytes;
  if (!target->file) {
    auto file = std::make_unique<quern::File>();
    if (!file->open(target->path.c_str(), quern::kFileWrite | quern::kFileTruncate | quern::kFileBinary))
      return static_cast<size_t>(-1);
    target->file = std::move(file);
  }
  // The file's write takes an int, so a larger block is refused rather than cut down by the cast.
  if (bytes > static_cast<unsigned long long>(std::numeric_limits<int>::max())) return 0;
  const int wrote = target->file->write(data, static_cast<int>(bytes));
  // A short write, or a negative result that becomes a huge unsigned value, differs from bytes and
  // ends the transfer. The element count is returned; libcurl passes a size of 1, so it equals the
  // byte count.
  return static_cast<unsigned long long>(wrote) == bytes ? count : 0;
}

// Returns a copy made under the lock, so a transfer keeps the limits it started with even if they
// are changed meanwhile.
TransferLimits transfer_limits() {
  std::lock_guard<std::mutex> hold(pdd::limits_lock());
  return pdd::limits_slot();
}

void set_transfer_limits(const TransferLimits& limits) {
  std::lock_guard<std::mutex> hold(pdd::limits_lock());
  pdd::limits_slot() = limits;
}

size_t draw_server_index(size_t count) {
  // Avoids a division by zero and leaves the sequence untouched. The 0 is not a valid index then,
  // so callers must check for an empty list themselves.
  if (count == 0) return 0;
  pdd::ServerDraw& draw = pdd::server_draw();
  std::lock_guard<std::mutex> hold(draw.lock);
  if (!draw.seeded) {
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    // Both halves of the clock value and the process id are mixed, so that processes started close
    // together tend to draw differently.
    draw.state = static_cast<uint32_t>(now) ^ static_cast<uint32_t>(now >> 32) ^ (static_cast<uint32_t>(::getpid()) << 16);
    draw.seeded = true;
  }
  // Unsigned arithmetic wraps by definition, and the higher bits are used because the low bits of
  // such a generator repeat quickly. With seed 1 the state becomes 2745024, the shifted value is
  // 41, and among 3 servers index 2 is drawn.
  draw.state = draw.state * 214013u + 2531011u;
  return static_cast<size_t>((draw.state >> 16) & 0x7FFF) % count;
}

void set_server_draw_seed(unsigned seed) {
  pdd::ServerDraw& draw = pdd::server_draw();
  std::lock_guard<std::mutex> hold(draw.lock);
  draw.state = seed;
  // Marks the state as seeded so that the next draw does not overwrite it from the clock.
  draw.seeded = true;
}

// 25 of 100 bytes gives 0.25. Nothing guards against a total of 0, so the receiver must cope with
// a value that is not a finite fraction. The function object must not be empty, since calling an
// empty one throws; download registers this callback only when it has one.
int report_download_progress(const DownloadProgress* progress, double dltotal, double dlnow, double, double) {
  const float fraction = static_cast<float>(dlnow) / static_cast<float>(dltotal);
  return (*progress)(fraction) ? 1 : 0;
}

// The digest comparison is exact, so a new build under a known id counts as not installed and can
// be downloaded as a replacement.
bool is_patch_installed(const PatchInfo& offered) {
  for (const PatchInfo& installed : installed_patches()) {
    if (installed.id == offered.id && (installed.md5.empty() || installed.md5 == offered.md5)) return true;
  }
  return false;
}

bool is_safe_patch_id(const std::string& id) {
  // As written and as the file layer hands it to the kernel: an escape there may stand for a
  // character refused here.
  const std::string native = platform::native_from_path_name(platform::cp1251_to_utf16(id));
  for (const std::string* name : {&id, &native}) {
    if (name->find("..") != std::string::npos) return false;
    for (const char c : *name) {
      // Without the unsigned cast, letters above 127 could be negative where char is signed, and
      // the test against 32 would refuse them.
      const unsigned char b = static_cast<unsigned char>(c);
      if (b < 32 || b == 127 || c == '/' || c == '\\' || c == ':') return false;
    }
  }
  return true;
}

std::string installed_archive_name(const PatchInfo& installed) {
  return installed.file_name.empty() ? installed.id + ".pak" : installed.file_name;
}

PatchesDownloader::PatchesDownloader() { finished_.store(true, std::memory_order_release); }

PatchesDownloader::PatchesDownloader(const std::string& servers, const std::string& publisher_folder,
                                     const std::string& tag, const std::string& language)
    : servers_(servers), language_(language), tag_(tag), publisher_folder_(publisher_folder) {
  read_installation_id_();
  // A guest run (a screen saver) asks for no list: no download, install or removal of patches.
  if (quern::guest_run()) {
    finished_.store(true, std::memory_order_release);
    return;
  }
  // Started last, because the thread reads the server list, the language and the installation id
  // without a lock; all of them must have their final values by now.
  list_thread_ = std::thread([this] { run_(); });
}

PatchesDownloader::~PatchesDownloader() {
  stop_ = true;
  if (list_thread_.joinable()) list_thread_.join();
}

void PatchesDownloader::read_installation_id_() {
  const std::string path = pdd::id_file_path();
  bool found = false;
  try {
    // The failure mask makes the stream throw, so a missing or truncated file lands in the empty
    // handler below and counts as not found. The id is stored only after the close succeeds, so a
    // half-read one is not kept.
    quern::io::IFStream in(path.c_str(), pdd::kIdReadMode, pdd::kIdFailureMask);
    int32_t version = 0;
    std::string id;
    in.read_int32(&version);
    in.read_string(id);
    if (!in.good()) in.throw_failure_();
    in.close();
    installation_id_ = id;
    found = true;
  } catch (...) {
  }
  if (!found) {
    std::ostringstream text;
    text << quern::random_guid();
    installation_id_ = text.str();
  }
  // A demo carries the id its recording had, found or made, for its replay to use: the id is
  // made at the main menu's start, still behind the loading bar, where the demo's record stream
  // stands still.
  if (Loom::LoomAppBase* app = Loom::CurrentApp) {
    if (app->mRecording) {
      // The block holds the bare bytes of the id, without a length or version, and playback
      // rebuilds the string from the whole block.
      app->mDemoBlocks[pdd::kIdDemoBlock].assign(installation_id_.begin(), installation_id_.end());
    } else if (app->mPlaying) {
      const auto recorded = app->mDemoBlocks.find(pdd::kIdDemoBlock);
      if (recorded != app->mDemoBlocks.end()) installation_id_.assign(recorded->second.begin(), recorded->second.end());
    }
  }
  // A guest run keeps the id it made to itself.
  if (found || quern::guest_run()) return;
  // Whole or not at all, and on the disk: a power cut must not leave an empty id that the next
  // run replaces with another.
  const bool written = quern::io::write_file_whole(
      path, pdd::kIdWriteMode, pdd::kIdFailureMask, quern::io::Stream::object_lengths, [this](quern::io::OStream& out) {
        // Order and types must match the read above: a 32-bit version, then the string.
        const int32_t version = 0;
        out.write_int32(&version);
        out.write_string(installation_id_);
      });
  // Not fatal: this run goes on with the id in memory.
  if (!written) pdd::log_failure("cannot write the installation id", path);
}

std::string PatchesDownloader::user_agent() const {
  Loom::LoomAppBase* app = Loom::CurrentApp;
  const std::string product = app ? app->GetProductName() : std::string();
  // Empty parts keep their semicolons, so the positions stay fixed: without an app the product is
  // blank, yet the language is still the eighth field.
  return installation_id_ + ";" + product + ";" + publisher_folder_ + ";" + quern::loom::game_version() + ";" +
         quern::loom::build_number() + ";" + quern::loom::revision() + ";" + tag_ + ";" + language_;
}

const PatchInfo& PatchesDownloader::patch(unsigned index) const {
  // The returned reference points into available_ and stays valid for the downloader's life once
  // the list thread has finished.
  if (index >= available_.size()) throw std::out_of_range("invalid vector<T> subscript");
  return available_[index];
}

// Runs on the list thread. A refused address, a failed transfer or a caught exception leaves the
// response empty and still reaches process_list_, which rejects empty text without scheduling
// removals and marks the downloader finished.
int PatchesDownloader::run_() {
  std::string response;
  try {
    std::vector<std::string> servers;
    quern::fern_hollow::split_list(servers, servers_);
    // Without an address there is nothing to ask.
    if (!servers.empty()) {
      // One server is asked per run; a failure does not move on to another.
      const std::string& url = servers[draw_server_index(servers.size())];
      CURL* handle = pdd::has_allowed_scheme(url) ? curl_easy_init() : nullptr;
      if (handle) {
        const std::string agent = user_agent();
        pdd::ListReceiver received;
        received.limit = transfer_limits().list_bytes;
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &pdd::list_write_trampoline);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
        pdd::restrict_transfer(handle);
        // libcurl leaves progress reports off by default, and without them the stop check would
        // not be called.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &pdd::list_stop_check);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop_);
        const CURLcode result = curl_easy_perform(handle);
        // Stays 0 when no response arrived, which fails the range test below.
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // An error page, even a well-formed one, is no list: taken as one it would remove every
        // downloaded patch.
        if (received.too_large)
          pdd::log_failure("the patch list is too large", "more than " + std::to_string(received.limit) + " bytes from " + url);
        else if (result == CURLE_OK && status >= 200 && status < 300)
          response = std::move(received.text);
        curl_easy_cleanup(handle);
      }
    }
  } catch (const std::exception& e) {
    pdd::log_failure("the patch list request failed", e.what());
    response.clear();
  }
  process_list_(response);
  return 0;
}

void PatchesDownloader::process_list_(const std::string& text) {
  try {
    // Removals depend on a successful parse, so a failed request cannot wipe the downloaded
    // patches. A well-formed document without patches does parse, and then every downloaded patch
    // counts as withdrawn.
    if (parse_list_(text)) {
      quern::create_file_directories(quern::loom::user_path(kPatchesFolder) + "/");
      DelayedPatchActions removals;
      for (const PatchInfo& installed : installed_patches()) {
        // A record without a digest belongs to a patch shipped with the game, which the server's
        // list does not govern.
        if (installed.md5.empty()) continue;
        bool offered = false;
        // Ids alone are compared, so an older build stays until it is replaced. Entries that
        // parse_list_ dropped for their language or game version count as not offered: with A and
        // C downloaded and only A kept from the list, C is removed.
        for (const PatchInfo& patch : available_) offered = offered || patch.id == installed.id;
        if (offered) continue;
        DelayedPatchAction removal;
        removal.name = installed_archive_name(installed);
        removal.kind = DelayedPatchAction::kDelete;
        if (is_plain_patch_file_name(removal.name)) removals.push_back(removal);
      }
      if (!removals.empty()) pdd::schedule_or_log(removals);
    }
  } catch (const std::exception& e) {
    pdd::log_failure("the patch list could not be processed", e.what());
  }
  // Set on every path: the background check waits for it.
  finished_.store(true, std::memory_order_release);
}

bool PatchesDownloader::parse_list_(const std::string& text) {
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size())) return false;
  // A missing element gives a null node, whose loop runs zero times; the result is an empty list
  // and still true.
  const pugi::xml_node list = document.first_element_by_path("root/patches");
  std::set<std::string> languages;
  for (pugi::xml_node candidate = list.first_child(); candidate; candidate = candidate.next_sibling()) {
    split_languages(languages, pdd::narrow_value(candidate.attribute("languages")));
    const float version = parse_descriptor_float(pdd::narrow_value(candidate.attribute("game_version")));
    // For language "fr", an entry with languages "en;fr" and game version 1.02 is kept, while one
    // with 1.03 is dropped. An entry without a game version reads as 0 and passes this half of the
    // test.
    if (!languages.count(language_) || static_cast<double>(version) > pdd::kPatchGameVersion) continue;
    PatchInfo patch;
    patch.id = pdd::narrow_value(candidate.attribute("id"));
    patch.patch_size = parse_descriptor_unsigned(pdd::narrow_value(candidate.attribute("patch_size")));
    // Id and address are stored as the server sent them; download checks both before it uses them.
    patch.url = pdd::narrow_value(candidate.attribute("url"));
    patch.md5 = pdd::narrow_value(candidate.attribute("md5"));
    available_.push_back(std::move(patch));
  }
  return true;
}

bool PatchesDownloader::check_digest(const std::string& path, const std::string& expected) {
  try {
    // The comparison is of plain text, so the letter case of the digest counts.
    return file_digest_text(path) == expected;
  } catch (...) {
    return false;
  }
}

void PatchesDownloader::download(unsigned index, const DownloadProgress& progress) {
  const PatchInfo p = patch(index);
  // A server's id must not name a file outside the patches folder.
  if (!is_safe_patch_id(p.id) || !pdd::has_allowed_scheme(p.url)) {
    pdd::log_failure("refused the patch", p.id + " from " + p.url);
    return;
  }
  CURL* handle = curl_easy_init();
  if (!handle) return;
  const std::string base = quern::loom::user_path(kPatchesFolder);
  // A local copy, because libcurl is given its address and it must live until the transfer ends.
  const DownloadProgress report = progress;
  const std::string temporary = base + p.id + kDownloadSuffix;
  DownloadTarget target{temporary, nullptr};
  target.limit = transfer_limits().download_bytes;
  // Must come before the transfer, since the write callback opens the file when the first data
  // arrives.
  quern::create_file_directories(temporary);
  curl_easy_setopt(handle, CURLOPT_URL, p.url.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &pdd::download_write_trampoline);
  if (report) {
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &pdd::download_progress_trampoline);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &report);
  }
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &target);
  pdd::restrict_transfer(handle);
  // A declared length above the limit is refused before any data.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(target.limit));
  // The HTTP status is not looked at here: an error page can arrive with CURLE_OK, and it is the
  // digest check that turns it away.
  const CURLcode result = curl_easy_perform(handle);
  if (target.too_large || result == CURLE_FILESIZE_EXCEEDED)
    pdd::log_failure("the patch is too large", p.id + ": more than " + std::to_string(target.limit) + " bytes from " + p.url);
  // Closed before the digest is taken, so that the check reads the complete file, and a failing
  // close counts as a failed download. The file must also be closed before it is moved or deleted.
  const bool received = target.file && target.file->close();
  target.file.reset();
  curl_easy_cleanup(handle);

  // An empty transfer opens no file, so it cannot verify.
  const bool verified = result == CURLE_OK && received && check_digest(temporary, p.md5);
  if (!verified) {
    quern::delete_file(temporary.c_str());
    return;
  }
  const PatchInfo* replaced = nullptr;
  for (const PatchInfo& installed : installed_patches()) {
    // A shipped record with the same id is passed over, so such a patch takes the new-archive path
    // below.
    if (installed.id == p.id && !installed.md5.empty()) {
      replaced = &installed;
      break;
    }
  }
  const std::string archive = p.id + ".pak";
  // The move is tried only when no downloaded build is installed. For a new id "hd", "hd.tmp"
  // becomes "hd.pak"; if that fails, control falls through to the delayed swap.
  if (!replaced && quern::move_file(temporary.c_str(), (base + archive).c_str())) {
    // Runs only while replaced is null, so changing the installed list here cannot leave that
    // pointer dangling.
    register_installed_patch(p);
    WebStatistics::instance().post("patch_" + p.id + "&action=installed");
    return;
  }
  // A new build of an installed archive, or a new patch whose archive name is taken: the
  // archive may be mapped, so the swap waits for the next start.
  const std::string old_name = replaced ? installed_archive_name(*replaced) : archive;
  if (!is_plain_patch_file_name(old_name)) {
    quern::delete_file(temporary.c_str());
    return;
  }
  DelayedPatchActions swap;
  DelayedPatchAction removal;
  removal.name = old_name;
  removal.kind = DelayedPatchAction::kDelete;
  DelayedPatchAction move;
  move.name = p.id + kDownloadSuffix;
  move.new_name = old_name;
  move.kind = DelayedPatchAction::kMove;
  // The delete must precede the move, as it frees the name. For id "hd" installed as "hd_old.pak",
  // the next start deletes "hd_old.pak" and then moves "hd.tmp" onto that same name.
  swap.push_back(removal);
  swap.push_back(move);
  try {
    schedule_delayed_actions(swap);
  } catch (...) {
    pdd::log_failure("cannot schedule the replacement of", old_name);
    // With no action scheduled nothing would pick the temporary file up, so it is removed and the
    // installed build stays.
    quern::delete_file(temporary.c_str());
    return;
  }
  WebStatistics::instance().post("patch_" + p.id + "&action=replaced");
}

void set_patches_downloader_maker(PatchesDownloaderMaker maker) {
  std::lock_guard<std::mutex> hold(pdd::maker_lock());
  pdd::maker_slot() = std::move(maker);
}

void install_default_patches_downloader_maker() {
  std::lock_guard<std::mutex> hold(pdd::maker_lock());
  // Test and assignment share one lock, so a maker set earlier, such as a test's, is not
  // overwritten.
  if (pdd::maker_slot()) return;
  pdd::maker_slot() = [](const std::string& address, const std::string& publisher_folder,
                         const std::string& distribution, const std::string& language_id) {
    return std::make_unique<PatchesDownloader>(address, publisher_folder, distribution, language_id);
  };
}

std::unique_ptr<PatchesDownloader> make_patches_downloader(const std::string& address,
                                                           const std::string& publisher_folder,
                                                           const std::string& distribution,
                                                           const std::string& language_id) {
  PatchesDownloaderMaker maker;
  {
    std::lock_guard<std::mutex> hold(pdd::maker_lock());
    // The maker is copied under the lock and called after its release: constructing a downloader
    // reads files and starts a thread, and a maker that itself calls set_patches_downloader_maker
    // would otherwise deadlock on the non-recursive mutex.
    maker = pdd::maker_slot();
  }
  return maker ? maker(address, publisher_folder, distribution, language_id) : nullptr;
}

}  // namespace quern::loom::patches
