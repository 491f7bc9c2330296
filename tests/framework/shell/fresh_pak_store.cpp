// An application object deletes the process's file interface when it goes. A test program
// makes many of them, so each test starts with an interface as a fresh process would.
#include <gtest/gtest.h>

#include "framework/shell/pak_store.h"

namespace {

class PakStorePerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    if (!GetPakStore()) gPakStore = new PakStore;
  }
};

const bool kPakStorePerTestInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new PakStorePerTest);
  return true;
}();

}  // namespace

// Named by the link options of the test doubles, so every program that links them keeps this.
extern "C" const bool* fh_pak_store_per_test() { return &kPakStorePerTestInstalled; }
