#pragma once
// The patch downloader as its owner, the game session, uses it: made with the address of the
// patch list, the publisher sub-folder, the distribution text and the language id; it runs its
// own thread and is destroyed through its virtual destructor. The game installs the maker of the
// working downloader; with none installed no downloader is made.
#include <functional>
#include <memory>
#include <string>

namespace quern::loom::patches {

class PatchesDownloader {
 public:
  virtual ~PatchesDownloader() = default;
};

using PatchesDownloaderMaker = std::function<std::unique_ptr<PatchesDownloader>(
    const std::string& address, const std::string& publisher_folder, const std::string& distribution,
    const std::string& language_id)>;

// An empty function removes the maker.
void set_patches_downloader_maker(PatchesDownloaderMaker maker);
// Null when no maker is installed.
std::unique_ptr<PatchesDownloader> make_patches_downloader(const std::string& address,
                                                           const std::string& publisher_folder,
                                                           const std::string& distribution,
                                                           const std::string& language_id);

}  // namespace quern::loom::patches
