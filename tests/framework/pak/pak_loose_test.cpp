/*
 * Covers the index of loose files, first as a gate in front of disk reads and then as filled by
 * ScanLooseFiles. The index is one global set of folded paths: while it is empty the disk is asked
 * directly, and once it holds anything only listed files can be read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/pak/pak_fixture.h"
#include "framework/shell/pak_loose_index.h"
#include "framework/shell/pak_path.h"
#include "framework/shell/pak_store.h"
#include "win32/files.h"

namespace {

using PakLooseTest = PakFolderTest;

TEST_F(PakLooseTest, TheIndexGatesReadsOnceBuilt) {
  PakStore store;
  ASSERT_TRUE(store.RegisterPakFile(PutPak("p.pak", {{"in\\pak.txt", {0, 0}, "pak"}})));
  PutText("Listed/A.txt", "a");
  PutText("unlisted.txt", "u");

  // Empty index: the disk answers.
  EXPECT_TRUE(store.FileExists("unlisted.txt"));
  EXPECT_TRUE(store.FileExists("listed"));  // folders count
  PFILE* f = store.FOpen("UNLISTED.TXT", "rb");
  ASSERT_NE(f, nullptr);
  store.FClose(f);

  // This first key switches the gate on. Keys are upper case with backslashes, the form that
  // lookups are folded to.
  gLooseFileIndex.insert("LISTED\\A.TXT");
  EXPECT_TRUE(store.FileExists("listed/a.txt"));
  EXPECT_FALSE(store.FileExists("unlisted.txt"));
  // Only files are indexed, so a folder that was found before is now missing.
  EXPECT_FALSE(store.FileExists("listed"));
  EXPECT_EQ(store.FOpen("unlisted.txt", "rb"), nullptr);
  f = store.FOpen("listed\\a.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(store.FGetC(f), 'a');
  store.FClose(f);
  EXPECT_TRUE(store.FileExists("in/pak.txt"));  // archives are not gated

  // Writes are never gated, and a new file stays unreadable until indexed.
  f = store.FOpen("new.txt", "wb");
  ASSERT_NE(f, nullptr);
  store.FClose(f);
  EXPECT_TRUE(std::filesystem::exists(root_ / "new.txt"));
  EXPECT_EQ(store.FOpen("new.txt", "rb"), nullptr);
  // Append mode passes the gate as a write, although a+ can read as well.
  f = store.FOpen("unlisted.txt", "a+");
  ASSERT_NE(f, nullptr);
  store.FClose(f);
}

TEST(PakLooseScan, IndexesFilesBelowTheProgramFolder) {
  char exe[4096];
  const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  ASSERT_GT(n, 0u);
  const std::filesystem::path program(std::string(exe, n));
  const std::filesystem::path scratch = program.parent_path() / "pak_scan_fixture";
  // Clears what an interrupted earlier run may have left beside the program.
  std::filesystem::remove_all(scratch);
  for (const char* rel : {"Keep.txt", "Sub/Deep/File.Bin", "old.bak", "Thumbs.db", ".svn/entries",
                          "art_prepared/x.png", "Sub/thumbs.db"}) {
    std::filesystem::create_directories((scratch / rel).parent_path());
    std::ofstream(scratch / rel) << "x";
  }
  // This test does not use the fixture, so it empties the global index itself, here and at the
  // end; leftover keys would gate reads in later tests.
  gLooseFileIndex.clear();
  ScanLooseFiles();
  // The folder can go before the checks, since they look only at the index in memory.
  std::filesystem::remove_all(scratch);

  const auto has = [](const std::string& key) { return gLooseFileIndex.count(key) != 0; };
  EXPECT_TRUE(has(PakEntryKey(program.filename().string())));
  EXPECT_TRUE(has("PAK_SCAN_FIXTURE\\KEEP.TXT"));
  EXPECT_TRUE(has("PAK_SCAN_FIXTURE\\SUB\\DEEP\\FILE.BIN"));
  EXPECT_TRUE(has("PAK_SCAN_FIXTURE\\SUB\\THUMBS.DB"));  // the marks are case-sensitive
  EXPECT_FALSE(has("PAK_SCAN_FIXTURE\\SUB"));
  EXPECT_FALSE(has("PAK_SCAN_FIXTURE\\OLD.BAK"));
  EXPECT_FALSE(has("PAK_SCAN_FIXTURE\\THUMBS.DB"));
  EXPECT_FALSE(has("PAK_SCAN_FIXTURE\\.SVN\\ENTRIES"));
  EXPECT_FALSE(has("PAK_SCAN_FIXTURE\\ART_PREPARED\\X.PNG"));
  gLooseFileIndex.clear();
}

}  // namespace
