// The profile paths with their one-time copies from the legacy folder, and the data paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "game/screens/paths.h"
#include "game_app_scope.h"
#include "support/scratch_folder.h"
#include "src/quern/loom/gui/skin_settings.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;

// Creates missing parent folders, then replaces the whole file. The stream is a temporary that
// closes at the end of its statement, so the text can be read back as soon as this returns. Binary
// mode keeps the bytes unchanged.
void write_text(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class GamePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::GameAppScope::start_fresh_profiles();
  }
  // Built paths, the publisher and the language outlive a single test, so they are cleared here.
  // Otherwise the next test would see values kept by this one.
  void TearDown() override {
    fh::reset_game_paths();
    fh::set_publisher_folder("");
    quern::loom::set_language_id("");
  }

  static std::string folder() { return game_test::GameAppScope::data_folder(); }
  // As a member it exists before SetUp runs and is destroyed only after TearDown.
  game_test::GameAppScope app_;
};

TEST_F(GamePathsTest, ProfileFoldersLieUnderTheApplicationDataFolder) {
  // The framework's folder keeps its own backslashes; the game appends with slashes.
  const std::string data = Loom::GetAppDataFolder();
  ASSERT_FALSE(data.empty());
  // The expected paths join straight onto the data folder with nothing between, so that folder
  // must end in its own separator.
  EXPECT_EQ(fh::profiles_folder(), data + "Publisher/profiles");
  EXPECT_EQ(fh::legacy_profiles_folder(), data + "profiles");
  EXPECT_EQ(fh::users_id_path(), data + "Publisher/profiles/users.id");
  EXPECT_EQ(fh::last_logged_user_path(), data + "Publisher/profiles/last_logged_user.dat");
  EXPECT_EQ(fh::high_scores_path("adventure"), data + "Publisher/profiles/adventure.hs");
  // Kept once built: a later publisher name changes nothing until the reset.
  fh::set_publisher_folder("Other");
  EXPECT_EQ(fh::profiles_folder(), data + "Publisher/profiles");
  fh::reset_game_paths();
  EXPECT_EQ(fh::profiles_folder(), data + "Other/profiles");
}

TEST_F(GamePathsTest, DataPaths) {
  quern::loom::set_language_id("en");
  EXPECT_STREQ(fh::xml_folder(), "xml");
  EXPECT_EQ(fh::default_scores_path(), "xml/en/default_scores_en.xml");
  EXPECT_EQ(fh::items_file_path(), "xml/locations/items.xml");
  EXPECT_EQ(fh::skills_file_path(), "xml/locations/skills.xml");
  EXPECT_EQ(fh::location_file_path("location_1"), "xml/locations/location_1.xml");
  EXPECT_EQ(fh::location_quests_file_path("location_1"), "xml/locations/location_1_quests.xml");
  // A location name must be one plain file name. Empty names, separators of either kind, a drive
  // colon and leading dots all give an empty path instead of one outside xml/locations. Even
  // "..x", which climbs nowhere, is refused.
  for (const char* outside : {"", "..", "../x", "a/../../b", "/etc/x", "a\\b", "c:x", "..x"}) {
    EXPECT_EQ(fh::location_file_path(outside), "") << outside;
    EXPECT_EQ(fh::location_quests_file_path(outside), "") << outside;
  }
  // The length 3 is needed: built from the literal alone, the string would end at the zero and
  // become just "a", an acceptable name.
  EXPECT_EQ(fh::location_file_path(std::string("a\0b", 3)), "");
  EXPECT_EQ(fh::skin_file_path(), "xml/en/skin_en.xml");
  EXPECT_STREQ(fh::play_list_file_path(), "data/music/play_list.txt");
  EXPECT_EQ(fh::saved_games_folder("profiles/u1"), "profiles/u1/saved_games");
  // Built once: the language changing later is not seen.
  quern::loom::set_language_id("ru");
  EXPECT_EQ(fh::default_scores_path(), "xml/en/default_scores_en.xml");
  EXPECT_EQ(fh::skin_file_path(), "xml/en/skin_en.xml");
}

TEST_F(GamePathsTest, PublisherAndLanguageAreReadAgainWhileEmptyAndKeptOnceRead) {
  struct Case {
    const char* file;
    const char* xml;
    const char* later_xml;
    const char* value;
    // Returns a reference so that the test can compare addresses. The lambdas wrap their result in
    // std::cref because a plain return would deduce std::string by value, and the reference would
    // then point to a dead copy.
    std::function<const std::string&()> read;
  };
  const Case cases[] = {
      {"xml/publisher.xml", "<path folder=\"Acme\"/>", "<path folder=\"Other\"/>", "Acme",
       [] { return std::cref(fh::publisher_folder()); }},
      {"xml/language_id.xml", "<language lang=\"en\"/>", "<language lang=\"de\"/>", "en",
       [] { return std::cref(fh::configured_language()); }},
  };
  test_support::ScratchFolder data("fh-start-up");
  // The files are looked up relative to the current folder. Declared after data, this object is
  // destroyed first, so the scratch folder is no longer current when its own turn comes.
  test_support::CurrentFolder current(data.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(c.read(), "");  // missing file
    // An empty result is not kept: the reads go on from missing file to missing key to a real
    // value, and only that last one stays.
    write_text(data / c.file, "<?xml version=\"1.0\"?><other/>");
    EXPECT_EQ(c.read(), "");  // key absent
    write_text(data / c.file, c.xml);
    const std::string& first = c.read();
    EXPECT_EQ(first, c.value);
    write_text(data / c.file, c.later_xml);
    // Comparing addresses shows that the same string object is returned, not just an equal text,
    // even though the file now says something else.
    EXPECT_EQ(&c.read(), &first);
    EXPECT_EQ(c.read(), c.value);
  }
}

// The stages of a case build on each other's files, so their order matters. Removing the whole
// data folder at the start of each case gives it a clean beginning.
TEST_F(GamePathsTest, AProfileFileOnlyInTheLegacyFolderIsCopiedOnceAndNeverOverwritten) {
  struct Case {
    const char* file;
    std::function<std::string()> path;
  };
  const Case cases[] = {
      {"users.id", [] { return fh::users_id_path(); }},
      {"last_logged_user.dat", [] { return fh::last_logged_user_path(); }},
      {"adventure.hs", [] { return fh::high_scores_path("adventure"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string now = folder() + "Publisher/profiles/" + c.file;
    const std::string legacy = folder() + "profiles/" + c.file;

    // Neither: nothing is made, not even the folder.
    fs::remove_all(folder());
    // Called for its side effect only: asking for the path is what triggers the copy, so the
    // returned string is ignored.
    c.path();
    EXPECT_FALSE(fs::exists(folder() + "Publisher"));

    // Only the legacy one: copied; a later legacy change is not copied again.
    write_text(legacy, "old");
    // The earlier call found no legacy file, yet this one copies it, so the check is repeated on
    // later calls and not settled by the first.
    c.path();
    EXPECT_EQ(test_support::ReadWholeFile(now), "old");
    write_text(legacy, "older still");
    c.path();
    // The legacy file now says "older still", but an existing new file blocks the copy, so "old"
    // remains.
    EXPECT_EQ(test_support::ReadWholeFile(now), "old");

    // Both: the new one stays.
    write_text(now, "new");
    c.path();
    EXPECT_EQ(test_support::ReadWholeFile(now), "new");
    // The legacy file is copied, not moved, and changes in the new file are not written back to
    // it.
    EXPECT_EQ(test_support::ReadWholeFile(legacy), "older still");

    // Only the new one: left alone, nothing appears in the legacy folder.
    fs::remove(legacy);
    c.path();
    EXPECT_EQ(test_support::ReadWholeFile(now), "new");
    EXPECT_FALSE(fs::exists(legacy));
  }
}

}  // namespace
