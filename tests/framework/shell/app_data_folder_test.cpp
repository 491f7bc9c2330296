#include <gtest/gtest.h>

#include <cstdlib>

#include "app_fixture.h"
#include "framework/shell/app_data_folder.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"

namespace app_test {

// The folder is computed once per process, so one test walks through its whole life, starting
// from a folder not yet computed whatever ran before. The sub-folder's backslashes show as the
// slashes the player knows.
TEST_F(AppTest, AppDataFolderIsComputedOnceTheAppAndTheSubFolderExist) {
  test_support::ScratchFolder data;
  test_support::EnvGuard guard("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  Loom::ResetAppDataFolder();

  Loom::SetAppDataSubFolder("\\Stonebrook\\FernHollow\\");
  EXPECT_EQ(Loom::GetAppDataFolder(), "");  // no application object yet
  {
    TestApp app;
    Loom::SetAppDataSubFolder("");
    EXPECT_EQ(Loom::GetAppDataFolder(), "");  // no sub-folder
    Loom::SetAppDataSubFolder("\\Stonebrook\\FernHollow\\");
    EXPECT_EQ(Loom::GetAppDataFolder(), data.path() + "/Stonebrook/FernHollow/");
    Loom::SetAppDataSubFolder("\\Other\\");
    EXPECT_EQ(Loom::GetAppDataFolder(), data.path() + "/Stonebrook/FernHollow/");
  }
  EXPECT_EQ(Loom::GetAppDataFolder(), data.path() + "/Stonebrook/FernHollow/");
  Loom::ResetAppDataFolder();  // the scratch folder goes with the test
}

}  // namespace app_test
