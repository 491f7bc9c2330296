/*
 * Checks the built main.pak and xml.pak against the staged folders of the same names. One test
 * walks each folder and reads every file back through a PakStore that has both archives
 * registered. The other packs each folder again in memory and compares the result with the whole
 * archive on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/shell/pak_store.h"
#include "platform/fs.h"
#include "support/scratch_folder.h"
#include "tools/pak/pak_sources.h"
#include "tools/pak/pak_writer.h"

namespace {

namespace fs = std::filesystem;

// Reads until FRead returns zero or less, so a 5000-byte file arrives as 4096 and then 904 bytes.
// A failed open gives a marker text, which a test message can tell apart from an empty file.
std::string ReadThroughStore(PakStore& store, const std::string& path) {
  PFILE* file = store.FOpen(path.c_str(), "rb");
  if (!file) return "<missing>";
  std::string bytes;
  char buffer[4096];
  for (int got; (got = store.FRead(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  store.FClose(file);
  return bytes;
}

// Returns paths relative to root with forward slashes, the form used for lookups in the store.
// Sorting is needed because directory iteration has no fixed order.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) out.push_back(entry.path().lexically_relative(root).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

// Swaps the case of each letter, so "data/Logo.png" becomes "DATA/lOGO.PNG".
std::string Flipped(std::string text) {
  for (char& c : text) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
  return text;
}

// Every staged file comes back from the archives byte for byte, under any letter case, with no
// loose copy to fall back on.
TEST(StagedGame, EveryStagedFileIsInItsArchive) {
  test_support::ScratchFolder empty("fh-staged");
  test_support::CurrentFolder inside(empty.path());
  PakStore store;
  ASSERT_TRUE(store.RegisterPakFile(std::string(FH_GAME_DIR) + "/main.pak"));
  ASSERT_TRUE(store.RegisterPakFile(std::string(FH_GAME_DIR) + "/xml.pak"));
  int checked = 0;
  for (const char* part : {"main", "xml"}) {
    const std::string root = std::string(FH_ASSET_STAGE_DIR) + "/" + part;
    for (const std::string& rel : FilesBelow(root)) {
      SCOPED_TRACE(rel);
      const std::string bytes = test_support::ReadWholeFile(root + "/" + rel);
      EXPECT_TRUE(store.IsInPak(rel.c_str()));
      EXPECT_EQ(ReadThroughStore(store, rel), bytes);
      EXPECT_EQ(ReadThroughStore(store, Flipped(rel)), bytes);
      ++checked;
    }
  }
  // With empty staged folders the loops would check nothing and still pass.
  EXPECT_GT(checked, 0);
}

// Packing the same staged tree again gives the same archive bytes.
TEST(StagedGame, ArchivesAreReproducible) {
  // Both folders are packed with this one fixed time, because a changing time could change the
  // archive bytes.
  const FILETIME when = platform::fs::to_filetime(platform::fs::filetime_from_unix(FH_PACK_EPOCH, 0));
  for (const char* part : {"main", "xml"}) {
    SCOPED_TRACE(part);
    const std::vector<uint8_t> again =
        BuildPakImage(CollectPakSources(std::string(FH_ASSET_STAGE_DIR) + "/" + part, &when));
    const std::string shipped = test_support::ReadWholeFile(std::string(FH_GAME_DIR) + "/" + part + ".pak");
    EXPECT_EQ(std::string(again.begin(), again.end()), shipped);
  }
}

}  // namespace
