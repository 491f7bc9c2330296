#include "online/patches_downloader.h"

namespace quern::loom::patches {

namespace {

PatchesDownloaderMaker& patches_downloader_maker() {
  static PatchesDownloaderMaker maker;
  return maker;
}

}  // namespace

void set_patches_downloader_maker(PatchesDownloaderMaker maker) { patches_downloader_maker() = std::move(maker); }

std::unique_ptr<PatchesDownloader> make_patches_downloader(const std::string& address,
                                                           const std::string& publisher_folder,
                                                           const std::string& distribution,
                                                           const std::string& language_id) {
  const PatchesDownloaderMaker& maker = patches_downloader_maker();
  return maker ? maker(address, publisher_folder, distribution, language_id) : nullptr;
}

}  // namespace quern::loom::patches
