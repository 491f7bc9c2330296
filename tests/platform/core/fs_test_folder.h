#pragma once
// A fresh temporary folder per test, made the current folder, with the environment variables
// the file layer reads saved and restored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fs.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"

class TestFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    for (const char* name : {"PLATFORM_DRIVES", "TMPDIR", "HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
      saved_env_.emplace_back(name);
    ::unsetenv("PLATFORM_DRIVES");
    ASSERT_FALSE(scratch_.path().empty());
    root = scratch_.path();
    ASSERT_EQ(::chdir(root.c_str()), 0);
    platform::fs::forget_listings();
  }

  void TearDown() override {
    ASSERT_EQ(::chdir(saved_cwd_.c_str()), 0);
    saved_env_.clear();
    platform::fs::forget_listings();
  }

  // Paths below are relative to the folder and in UTF-8 (on-disk spelling).
  std::string at(const std::string& rel) const { return root + "/" + rel; }

  void make_file(const std::string& rel, const std::string& content = "x") {
    std::filesystem::create_directories(std::filesystem::path(at(rel)).parent_path());
    std::ofstream(at(rel), std::ios::binary) << content;
  }

  void make_dir(const std::string& rel) { std::filesystem::create_directories(at(rel)); }

  std::string read(const std::string& rel) const {
    std::ifstream in(at(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool on_disk(const std::string& rel) const {
    struct stat st;
    return ::lstat(at(rel).c_str(), &st) == 0;
  }

  std::string root;

 private:
  test_support::ScratchFolder scratch_{"fh-fs"};  // removed after TearDown left it
  std::string saved_cwd_;
  std::deque<test_support::EnvGuard> saved_env_;
};
