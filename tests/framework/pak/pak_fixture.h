#pragma once
// A scratch folder that is also the current folder while a test runs, with helpers to write
// archives (hand-made bytes or the writer's) and loose files into it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/shell/pak_loose_index.h"
#include "support/scratch_folder.h"
#include "tools/pak/pak_writer.h"

class PakFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    root_ = scratch_.path();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    gLooseFileIndex.clear();
  }
  void TearDown() override {
    gLooseFileIndex.clear();
    std::filesystem::current_path(old_cwd_);
  }

  // Writes bytes to a path below the folder and answers its absolute path.
  std::string Put(const std::string& rel, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  std::string PutText(const std::string& rel, const std::string& text) {
    return Put(rel, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::string PutPak(const std::string& rel, const std::vector<PakSource>& sources) {
    return Put(rel, BuildPakImage(sources));
  }

  test_support::ScratchFolder scratch_;
  std::filesystem::path root_;
  std::filesystem::path old_cwd_;
};
