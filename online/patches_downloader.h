#pragma once
// The patch downloader: asks a patch server which patches exist for this game version and
// language, schedules for the next start the removal of downloaded patches the server no longer
// offers, and downloads and installs single patches on request. Construction starts the list
// thread; readers wait for is_finished before touching the list.
//
// The game session makes its downloader through the maker below (made with the address of the
// patch list, the publisher sub-folder, the distribution text and the language id); with none
// installed no downloader is made.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "online/patch_info.h"
#include "q/file.h"

namespace quern::loom::patches {

// The installation's id below the player's data folder.
constexpr const char* kInstallationIdFile = "guid_path/guid.bin";
// A patch downloads into "<id>.tmp" in the user patches folder; a delayed action moves it onto an
// archive in use at the next start.
constexpr const char* kDownloadSuffix = ".tmp";

// Receives the downloaded fraction (not a number while the total is unknown); true stops.
using DownloadProgress = std::function<bool(float)>;

class PatchesDownloader {
 public:
  PatchesDownloader(const std::string& servers, const std::string& publisher_folder, const std::string& tag,
                    const std::string& language);
  // Stops a transfer of the list thread at its next progress report, then waits for the thread.
  virtual ~PatchesDownloader();
  PatchesDownloader(const PatchesDownloader&) = delete;
  PatchesDownloader& operator=(const PatchesDownloader&) = delete;

  bool is_finished() const { return finished_.load(std::memory_order_acquire); }
  unsigned patch_count() const { return static_cast<unsigned>(available_.size()); }
  // Raises std::out_of_range for an index not below the count.
  const PatchInfo& patch(unsigned index) const;
  // Fetches, verifies and installs one available patch; one call at a time, after is_finished.
  void download(unsigned index, const DownloadProgress& progress);
  // The file's digest text equals the expected one exactly; false for a file that cannot be read.
  static bool check_digest(const std::string& path, const std::string& expected);

  const std::string& installation_id() const { return installation_id_; }
  // id;product;publisher;game version;build;revision;tag;language
  std::string user_agent() const;

 protected:
  // A stand-in's base: no list thread, finished at once with no patches.
  PatchesDownloader();

 private:
  int run_();
  void process_list_(const std::string& text);
  bool parse_list_(const std::string& text);
  void read_installation_id_();

  std::vector<PatchInfo> available_;
  std::string servers_;
  std::string language_;
  std::string tag_;
  std::string publisher_folder_;
  std::string installation_id_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> stop_{false};
  std::thread list_thread_;
};

// Where a downloaded archive goes while it is fetched, written through the file layer as every
// other file of the player's. Data beyond the limit (0: none) is refused and marks the target too
// large.
struct DownloadTarget {
  std::string path;
  std::unique_ptr<quern::File> file;
  unsigned long long limit = 0;
  unsigned long long written = 0;
  bool too_large = false;
};

// The most a server may send: a patch list and a patch archive. A server that sends more is cut
// off and the transfer counts as failed, with a log line naming the limit.
struct TransferLimits {
  size_t list_bytes = 4u << 20;
  unsigned long long download_bytes = 256ull << 20;
};
TransferLimits transfer_limits();
void set_transfer_limits(const TransferLimits& limits);

// The patch server is drawn at random among the listed ones, once per list request: the draws of
// a process follow one sequence, seeded at the first draw from the clock and the process id (the
// game's own random generator is left alone). A test sets the seed instead.
size_t draw_server_index(size_t count);
void set_server_draw_seed(unsigned seed);

// Empties the set and inserts the pieces of the ";"-separated text.
void split_languages(std::set<std::string>& languages, const std::string& text);
// The transfer's write functions: into a text, and into the download target's file (opened at
// the first data; the all-ones value reports a file that cannot be opened).
size_t append_response_text(char* data, size_t size, size_t count, std::string* text);
size_t write_download_data(char* data, size_t size, size_t count, DownloadTarget* target);
// Hands dlnow / dltotal in single precision to the function; 1 when it asks to stop.
int report_download_progress(const DownloadProgress* progress, double dltotal, double dlnow, double ultotal,
                             double ulnow);
// An offered patch counts as installed when an installed record has its id and either no digest
// (shipped with the game) or the same digest.
bool is_patch_installed(const PatchInfo& offered);
// Ids name files in the user patches folder: none with separators, "..", a colon, NUL or other
// control characters, neither as written nor in the name the kernel gets. An empty id is allowed.
bool is_safe_patch_id(const std::string& id);
// The installed archive's name in the user patches folder: its file name, else "<id>.pak".
std::string installed_archive_name(const PatchInfo& installed);

using PatchesDownloaderMaker = std::function<std::unique_ptr<PatchesDownloader>(
    const std::string& address, const std::string& publisher_folder, const std::string& distribution,
    const std::string& language_id)>;

// An empty function removes the maker.
void set_patches_downloader_maker(PatchesDownloaderMaker maker);
// Installs the maker of the working downloader unless a maker is installed already.
void install_default_patches_downloader_maker();
// Null when no maker is installed.
std::unique_ptr<PatchesDownloader> make_patches_downloader(const std::string& address,
                                                           const std::string& publisher_folder,
                                                           const std::string& distribution,
                                                           const std::string& language_id);

}  // namespace quern::loom::patches
