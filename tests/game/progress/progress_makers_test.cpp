// What the game progress makes of the shop and the online services: nothing without a maker;
// an installed maker receives the arguments in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/progress/shop_item_set.h"
#include "game/screens/shop_item.h"
#include "online/patches_downloader.h"

namespace {

namespace fh = quern::fern_hollow;
namespace patches = quern::loom::patches;

class RecordingDownloader : public patches::PatchesDownloader {
 public:
  explicit RecordingDownloader(std::vector<std::string>& log) : log_(log) {}
  ~RecordingDownloader() override { log_.push_back("destroyed"); }

 private:
  std::vector<std::string>& log_;
};

class ProgressMakersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    fh::shop_item_set_maker().remove();
    patches::set_patches_downloader_maker(nullptr);
  }
  // Never touched: only its identity is passed on.
  alignas(16) char game_storage_[16] = {};
  fh::Game& game_ = *reinterpret_cast<fh::Game*>(game_storage_);
};

TEST_F(ProgressMakersTest, WithoutMakersNothingIsMade) {
  // A game session installs the working downloader's maker.
  patches::set_patches_downloader_maker(nullptr);
  EXPECT_FALSE(fh::shop_item_set_maker().make(game_));
  EXPECT_FALSE(patches::make_patches_downloader("http://127.0.0.1/patches", "Publisher", "ne", "en"));
}

TEST_F(ProgressMakersTest, InstalledMakersReceiveTheirArgumentsInOrder) {
  std::vector<std::string> log;
  // An empty set: the kinds an application registered would read the stand-in game.
  fh::shop_item_kinds().clear();
  fh::shop_item_set_maker().install([&](fh::Game& game) {
    log.push_back(&game == &game_ ? "game" : "?");
    return std::make_unique<fh::ShopItemSet>(game);
  });
  EXPECT_TRUE(fh::shop_item_set_maker().make(game_));

  patches::set_patches_downloader_maker([&](const std::string& address, const std::string& folder,
                                            const std::string& distribution, const std::string& language) {
    log.push_back(address + "|" + folder + "|" + distribution + "|" + language);
    return std::make_unique<RecordingDownloader>(log);
  });
  // Destroyed through the base.
  patches::make_patches_downloader("http://127.0.0.1/patches", "Publisher", "ne", "en").reset();
  EXPECT_EQ(log, (std::vector<std::string>{"game", "http://127.0.0.1/patches|Publisher|ne|en", "destroyed"}));
}

}  // namespace
