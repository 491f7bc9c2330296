/*
 * Checks that one PakStore per process is published, through gPakStore, GetPakStore and a named
 * memory block, and that a later store takes its place only after it is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/shell/pak_store.h"
#include "win32/base.h"
#include "win32/handles.h"
#include "win32/mapping.h"

namespace {

TEST(PakInstance, TheStaticStoreIsPublishedUnderTheProcessName) {
  ASSERT_NE(gPakStore, nullptr);
  EXPECT_EQ(GetPakStore(), gPakStore);

  const std::string name = "gPakStoreP_" + std::to_string(GetCurrentProcessId());
  HANDLE block = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  ASSERT_NE(block, nullptr);
  void* view = MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  // The block holds the store's address, not the store, so the value means something only inside
  // this process.
  EXPECT_EQ(*static_cast<PakStore**>(view), gPakStore);
  UnmapViewOfFile(view);
  CloseHandle(block);
}

TEST(PakInstance, LaterStoresAreNotPublished) {
  PakStore other;
  EXPECT_EQ(GetPakStore(), gPakStore);
}

TEST(PakInstanceDeathTest, ADestroyedStoreIsNoLongerPublished) {
  // A forked child would share the block's pages with this process; a fresh one does not.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The delete happens in the child, so the other tests keep their store.
  EXPECT_EXIT(
      {
        delete gPakStore;
        const bool cleared = GetPakStore() == nullptr;
        PakStore next;
        std::exit(cleared && GetPakStore() == &next ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
