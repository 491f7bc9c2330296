#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/disk_trace.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;

class RegistryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    root_ = scratch_.path();
    dir_ = root_ + "/home/registry";
    platform::registry::use_file_store(dir_);
  }
  void TearDown() override {
    platform::registry::set_before_replace_hook(nullptr);
    platform::registry::use_memory_store();
  }

  std::string file() const { return dir_ + "/HKEY_CURRENT_USER.reg"; }

  std::string read_file() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void write_file(const std::string& text) const {
    fs::create_directories(dir_);
    std::string temp = file() + ".hand";
    std::ofstream(temp, std::ios::binary) << text;
    fs::rename(temp, file());
  }

  static LONG set_dword(const char* key, const char* name, DWORD v) {
    HKEY k = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, "Key", 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    RegCloseKey(k);
    return rc;
  }

  // The value's bytes as the narrow query gives them, or "<error N>".
  static std::string value(const char* key, const char* name, DWORD* type = nullptr) {
    HKEY k = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k);
    if (rc != ERROR_SUCCESS) return "<error " + std::to_string(rc) + ">";
    char buf[256];
    DWORD size = sizeof buf;
    rc = RegQueryValueExA(k, name, nullptr, type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return "<error " + std::to_string(rc) + ">";
    return std::string(buf, size);
  }

  test_support::ScratchFolder scratch_{"fh-registry"};
  std::string root_, dir_;
};

TEST_F(RegistryFileTest, WritesReadableTextKeepingFirstSpellings) {
  const char* game = "SOFTWARE\\Stonebrook\\FernHollow";
  ASSERT_EQ(set_dword(game, "MusicVolume", 85), ERROR_SUCCESS);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, game, 0, KEY_WRITE, &k), ERROR_SUCCESS);
  const char error_text[] = "Device \"lost\"\n";
  ASSERT_EQ(RegSetValueExA(k, "RuntimeError", 0, REG_SZ, reinterpret_cast<const BYTE*>(error_text),
                           sizeof error_text - 1),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "Cyrillic", 0, REG_SZ, reinterpret_cast<const BYTE*>("\xC8\xEC\xFF"), 3),
            ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Stonebrook\\CommonParam\\AppPos\\3x4", REG_SZ,
                         "120; 80", 0),
            ERROR_SUCCESS);
  ASSERT_EQ(set_dword("software\\stonebrook\\fernhollow", "musicvolume", 90), ERROR_SUCCESS);

  EXPECT_EQ(platform::registry::hive_path(), file());
  EXPECT_EQ(read_file(),
            "; Fernhollow platform registry: UTF-8, one section per key.\n"
            "\n[HKEY_CURRENT_USER\\SOFTWARE]\n"
            "\n[HKEY_CURRENT_USER\\SOFTWARE\\Stonebrook]\n"
            "\n[HKEY_CURRENT_USER\\SOFTWARE\\Stonebrook\\CommonParam]\n"
            "\n[HKEY_CURRENT_USER\\SOFTWARE\\Stonebrook\\CommonParam\\AppPos]\n"
            "\n[HKEY_CURRENT_USER\\SOFTWARE\\Stonebrook\\CommonParam\\AppPos\\3x4]\n"
            "@=\"120; 80\\0\"\n"
            "\n[HKEY_CURRENT_USER\\SOFTWARE\\Stonebrook\\FernHollow]\n"
            "\"Cyrillic\"=\"\xD0\x98\xD0\xBC\xD1\x8F\"\n"
            "\"MusicVolume\"=dword:0000005a\n"
            "\"RuntimeError\"=\"Device \\\"lost\\\"\\n\"\n");

  // A fresh store reads back what was written.
  platform::registry::use_file_store(dir_);
  EXPECT_EQ(value(game, "RuntimeError"), error_text);
  EXPECT_EQ(value(game, "Cyrillic"), "\xC8\xEC\xFF");
  EXPECT_EQ(value("Software\\Stonebrook\\CommonParam\\AppPos\\3x4", ""), std::string("120; 80\0", 8));
}

TEST_F(RegistryFileTest, ReadsHandWrittenText) {
  write_file(
      "\xEF\xBB\xBF; made by hand\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Stonebrook]\r\n"
      "\"Ignored\"=dword:00000001\r\n"
      "[HKEY_CURRENT_USER\\Software\\Stonebrook\\FernHollow]\r\n"
      "  \"SfxVolume\"=dword:3C\r\n"
      "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
      "\"Blob\"=hex: 01 ,FF\r\n"
      "\"Escaped\"=\"a\\u0001b\\\\\"\r\n"
      "this line is not a value\r\n"
      "[hkey_current_user\\SOFTWARE\\STONEBROOK\\fernhollow]\r\n"
      "\"sfxvolume\"=dword:0000003d\r\n"
      "@=\"default\"\r\n");
  DWORD type = 0;
  EXPECT_EQ(value("software\\stonebrook\\fernhollow", "SfxVolume", &type), std::string("\x3d\0\0\0", 4));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value("software\\stonebrook\\fernhollow", "Multi", &type), std::string("a\0\0", 3));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(value("software\\stonebrook\\fernhollow", "Blob", &type), "\x01\xFF");
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(value("software\\stonebrook\\fernhollow", "Escaped"), "a\x01" "b\\");
  EXPECT_EQ(value("software\\stonebrook\\fernhollow", nullptr), "default");
  EXPECT_EQ(value("SOFTWARE\\Stonebrook", "Ignored"), "<error 2>");
}

TEST_F(RegistryFileTest, SeesAndKeepsWhatOtherProcessesWrote) {
  ASSERT_EQ(set_dword("Software\\A", "Mine", 1), ERROR_SUCCESS);
  // Another process replaces the file after adding its own value.
  std::string text = read_file() + "\n[HKEY_CURRENT_USER\\Software\\B]\n\"Theirs\"=dword:00000002\n";
  write_file(text);
  EXPECT_EQ(value("Software\\B", "Theirs"), std::string("\2\0\0\0", 4));
  ASSERT_EQ(set_dword("Software\\A", "Later", 3), ERROR_SUCCESS);
  platform::registry::use_file_store(dir_);
  EXPECT_EQ(value("Software\\A", "Mine"), std::string("\1\0\0\0", 4));
  EXPECT_EQ(value("Software\\B", "Theirs"), std::string("\2\0\0\0", 4));
  EXPECT_EQ(value("Software\\A", "Later"), std::string("\3\0\0\0", 4));
}

TEST_F(RegistryFileTest, CrashBeforeReplaceLeavesTheOldFile) {
  ASSERT_EQ(set_dword("Software\\A", "Value", 1), ERROR_SUCCESS);
  const std::string before = read_file();

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    platform::registry::set_before_replace_hook([] { _exit(7); });
    set_dword("Software\\A", "Value", 2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 7) << "the child did not reach the replacement";
  EXPECT_EQ(read_file(), before);

  // A failed replacement in this process answers an error and changes nothing here either.
  platform::registry::set_before_replace_hook([] { throw std::runtime_error("disk gone"); });
  EXPECT_EQ(set_dword("Software\\A", "Value", 3), ERROR_CANTWRITE);
  EXPECT_EQ(read_file(), before);
  EXPECT_EQ(value("Software\\A", "Value"), std::string("\1\0\0\0", 4));

  platform::registry::set_before_replace_hook(nullptr);
  EXPECT_EQ(set_dword("Software\\A", "Value", 4), ERROR_SUCCESS);
  EXPECT_EQ(value("Software\\A", "Value"), std::string("\4\0\0\0", 4));
}

// The settings last a power cut as a save does: flushed beside the file, renamed over it, the
// folder flushed after. A folder's flush that fails leaves the new settings in place, and says so.
TEST_F(RegistryFileTest, TheSettingsAreOnTheDiskWhenTheyReplaceTheFile) {
  ASSERT_EQ(set_dword("Software\\A", "Value", 1), ERROR_SUCCESS);
  const std::string dir = fs::canonical(dir_).string(), reg = dir + "/HKEY_CURRENT_USER.reg";
  {
    test_support::DiskTrace trace;
    ASSERT_EQ(set_dword("Software\\A", "Value", 2), ERROR_SUCCESS);
    std::vector<std::string> seen;
    for (const test_support::DiskCall& call : trace.calls())
      if (call.path.rfind(dir, 0) == 0)
        seen.push_back(call.kind == test_support::DiskCall::rename ? "rename " + call.from + " " + call.path
                                                                   : "flush " + call.path);
    EXPECT_EQ(seen, (std::vector<std::string>{"flush " + reg + ".tmp", "rename " + reg + ".tmp " + reg, "flush " + dir}));
  }
  test_support::DiskTrace trace;
  trace.fail_flushes_of(dir);
  testing::internal::CaptureStderr();
  const LONG rc = set_dword("Software\\A", "Value", 3);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, ERROR_SUCCESS);
  EXPECT_EQ(value("Software\\A", "Value"), std::string("\3\0\0\0", 4));
  EXPECT_NE(read_file().find("Value"), std::string::npos);
  EXPECT_FALSE(fs::exists(file() + ".tmp"));
  EXPECT_EQ(said, "platform: registry " + file() +
                      ": saved, but its folder could not be flushed (Input/output error): the earlier settings may "
                      "come back after a power cut\n");
}

// The settings' folders made on the first write are on the disk before the settings in them: each
// is flushed into the one that holds it.
TEST_F(RegistryFileTest, TheSettingsFoldersMadeAreFlushedIntoTheirParents) {
  std::vector<test_support::DiskCall> calls;
  {
    test_support::DiskTrace trace;
    ASSERT_EQ(set_dword("Software\\A", "Value", 1), ERROR_SUCCESS);
    calls = trace.calls();
  }
  const std::string base = fs::canonical(root_).string();
  std::vector<std::string> made;
  for (const test_support::DiskCall& call : calls)
    if (call.kind == test_support::DiskCall::make) made.push_back(call.path);
  EXPECT_EQ(made, (std::vector<std::string>{base + "/home", base + "/home/registry"}));
  EXPECT_GE(test_support::renames_onto(calls, "/home/registry/HKEY_CURRENT_USER.reg"), 1);
  EXPECT_EQ(test_support::unflushed_folders(calls), std::vector<std::string>{});
}

// A settings file kept as a link (to a dotfiles folder) stays a link, its target rewritten; the
// mode the player gave the file stays.
TEST_F(RegistryFileTest, ALinkStaysALinkAndTheModeStays) {
  ASSERT_EQ(set_dword("Software\\A", "Value", 1), ERROR_SUCCESS);
  const std::string kept = root_ + "/dotfiles/settings.reg";
  fs::create_directories(root_ + "/dotfiles");
  fs::rename(file(), kept);
  fs::create_symlink("../../dotfiles/settings.reg", file());
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read}) {
    fs::permissions(kept, mode);
    ASSERT_EQ(set_dword("Software\\A", "Value", static_cast<DWORD>(mode) & 0777), ERROR_SUCCESS);
    ASSERT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fs::read_symlink(file()).string(), "../../dotfiles/settings.reg");
    EXPECT_NE(read_file().find("Value"), std::string::npos);
    EXPECT_EQ(fs::status(kept).permissions(), mode);
    EXPECT_FALSE(fs::exists(file() + ".tmp"));
    EXPECT_FALSE(fs::exists(kept + ".tmp"));
  }
  const DWORD last = static_cast<DWORD>(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::others_read) & 0777;
  EXPECT_EQ(value("Software\\A", "Value"), std::string(reinterpret_cast<const char*>(&last), 4));
}

// A link whose target's folder is gone is not replaced by a plain file: the change fails and the
// link stays as it was, with nothing made where it leads.
TEST_F(RegistryFileTest, ALinkThatLeadsNowhereStaysAndTheChangeFails) {
  ASSERT_EQ(set_dword("Software\\A", "Value", 1), ERROR_SUCCESS);
  fs::remove(file());
  fs::create_symlink("../../gone/settings.reg", file());
  EXPECT_EQ(set_dword("Software\\A", "Value", 2), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(fs::read_symlink(file()).string(), "../../gone/settings.reg");
  EXPECT_FALSE(fs::exists(root_ + "/gone"));
  EXPECT_FALSE(fs::exists(file() + ".tmp"));
}

// A write that fails names the folder it could not write in, once: the folder a link leads into
// (missing), or the settings folder when it refuses the new file (a folder in its place stands for
// a read-only one, which root would still write in), the write at a batch's end too. A change
// that fails for a reason of its own, or succeeds, names none.
TEST_F(RegistryFileTest, AFailedWriteNamesTheFolderItCouldNotWrite) {
  enum class Fault { link_into_a_missing_folder, no_room_for_the_new_file };
  const struct {
    const char* what;
    Fault fault;
    bool batch;
  } cases[] = {{"a link into a missing folder", Fault::link_into_a_missing_folder, false},
               {"a link into a missing folder, at a batch's end", Fault::link_into_a_missing_folder, true},
               {"no room for the new file", Fault::no_room_for_the_new_file, false},
               {"no room for the new file, at a batch's end", Fault::no_room_for_the_new_file, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(set_dword("Software\\A", "Value", 1), ERROR_SUCCESS);
    EXPECT_EQ(platform::registry::take_unwritten_folder(), "");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "Missing"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(platform::registry::take_unwritten_folder(), "");

    std::string expected = dir_;
    if (c.fault == Fault::link_into_a_missing_folder) {
      fs::remove(file());
      fs::create_symlink("../../gone/settings.reg", file());
      expected = (fs::path(root_) / "gone").lexically_normal().string();
    } else {
      fs::create_directory(file() + ".tmp");
    }
    if (c.batch) {
      platform::registry::begin_batch();
      EXPECT_EQ(set_dword("Software\\A", "Value", 2), ERROR_SUCCESS);
      EXPECT_NE(platform::registry::end_batch(), ERROR_SUCCESS);
    } else {
      EXPECT_NE(set_dword("Software\\A", "Value", 2), ERROR_SUCCESS);
    }
    EXPECT_EQ(platform::registry::take_unwritten_folder(), expected);
    EXPECT_EQ(platform::registry::take_unwritten_folder(), "");
    fs::remove_all(dir_);
  }
}

// The changes of a batch (nested ones too) are read back at once and reach the file in one
// replacement as the outermost ends; a change after it is written at once again.
TEST_F(RegistryFileTest, ABatchWritesItsChangesOnceAtItsEnd) {
  ASSERT_EQ(set_dword("Software\\A", "Value", 1), ERROR_SUCCESS);
  const std::string before = read_file();
  int replaced = 0;
  platform::registry::set_before_replace_hook([&replaced] { ++replaced; });
  platform::registry::begin_batch();
  ASSERT_EQ(set_dword("Software\\A", "Value", 2), ERROR_SUCCESS);
  {
    platform::registry::Batch inner;
    ASSERT_EQ(set_dword("Software\\B", "Other", 3), ERROR_SUCCESS);
  }
  ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\A\\Place", REG_SZ, "10; 20", 0), ERROR_SUCCESS);
  EXPECT_EQ(value("Software\\A", "Value"), std::string("\2\0\0\0", 4));
  EXPECT_EQ(value("Software\\B", "Other"), std::string("\3\0\0\0", 4));
  EXPECT_EQ(read_file(), before);
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(platform::registry::end_batch(), ERROR_SUCCESS);
  EXPECT_EQ(replaced, 1);
  platform::registry::use_file_store(dir_);
  EXPECT_EQ(value("Software\\A", "Value"), std::string("\2\0\0\0", 4));
  EXPECT_EQ(value("Software\\B", "Other"), std::string("\3\0\0\0", 4));
  EXPECT_EQ(value("Software\\A\\Place", ""), std::string("10; 20\0", 7));
  ASSERT_EQ(set_dword("Software\\A", "Value", 4), ERROR_SUCCESS);
  EXPECT_EQ(replaced, 2);
}

// The settings share the maker's and product's folder names with the data and state folders; the
// folder of an earlier version is read from until the new file exists.
TEST(RegistryDirectory, FollowsTheEnvironment) {
  struct Case {
    const char* platform_home;
    const char* xdg_config;
    const char* want;
    const char* legacy;
  } cases[] = {
      {"/p/home", "/x/config", "/p/home/registry", ""},
      {nullptr, "/x/config", "/x/config/Stonebrook/FernHollow", "/x/config/fernhollow/platform/registry"},
      {nullptr, nullptr, "/h/.config/Stonebrook/FernHollow", "/h/.config/fernhollow/platform/registry"},
      {"", "relative", "/h/.config/Stonebrook/FernHollow", "/h/.config/fernhollow/platform/registry"},
  };
  auto set_or_unset = [](const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  };
  test_support::EnvGuard home("HOME"), platform_home("PLATFORM_HOME"), xdg("XDG_CONFIG_HOME");
  setenv("HOME", "/h", 1);
  for (const Case& c : cases) {
    set_or_unset("PLATFORM_HOME", c.platform_home);
    set_or_unset("XDG_CONFIG_HOME", c.xdg_config);
    EXPECT_EQ(platform::registry::default_directory(), c.want);
    EXPECT_EQ(platform::registry::legacy_directory(), c.legacy);
  }
}

// A player's settings from the earlier folder: read as they are, the first change writes the whole
// hive to the new file, and the earlier file stays untouched.
TEST_F(RegistryFileTest, SettingsOfTheEarlierFolderCarryOverAndStay) {
  const std::string legacy = root_ + "/old/registry";
  fs::create_directories(legacy);
  const std::string earlier =
      "\n[HKEY_CURRENT_USER\\SOFTWARE\\Stonebrook\\FernHollow]\n\"MusicVolume\"=dword:00000021\n";
  std::ofstream(legacy + "/HKEY_CURRENT_USER.reg", std::ios::binary) << earlier;
  platform::registry::use_file_store(dir_, legacy);

  EXPECT_EQ(value("SOFTWARE\\Stonebrook\\FernHollow", "MusicVolume"), std::string("\x21\0\0\0", 4));
  EXPECT_FALSE(fs::exists(file()));
  ASSERT_EQ(set_dword("SOFTWARE\\Stonebrook\\FernHollow", "SfxVolume", 50), ERROR_SUCCESS);
  // The new file alone holds both.
  platform::registry::use_file_store(dir_);
  EXPECT_EQ(value("SOFTWARE\\Stonebrook\\FernHollow", "MusicVolume"), std::string("\x21\0\0\0", 4));
  EXPECT_EQ(value("SOFTWARE\\Stonebrook\\FernHollow", "SfxVolume"), std::string("\x32\0\0\0", 4));
  EXPECT_EQ(test_support::ReadWholeFile(legacy + "/HKEY_CURRENT_USER.reg"), earlier);

  // From then on the new file holds: a change there is not undone by the earlier one.
  ASSERT_EQ(set_dword("SOFTWARE\\Stonebrook\\FernHollow", "MusicVolume", 7), ERROR_SUCCESS);
  platform::registry::use_file_store(dir_, legacy);
  EXPECT_EQ(value("SOFTWARE\\Stonebrook\\FernHollow", "MusicVolume"), std::string("\7\0\0\0", 4));
}

}  // namespace
