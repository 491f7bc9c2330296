// Names a Linux user may have in any folder of a path: every file call reaches the file the name
// means, and the bytes on the disk are the bytes of the name, checked with the kernel's own calls.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "tests/platform/core/fs_test_folder.h"
#include "win32/files.h"
#include "win32/folders.h"
#include "win32/msgbox.h"
#include "win32/command_line.h"

namespace {

struct Name {
  const char* what;
  std::string bytes;
};

const std::vector<Name>& names() {
  static const std::vector<Name> all = {
      {"ASCII", "plain"},
      {"e acute", "home-jos\xC3\xA9"},
      {"sharp s and umlaut", "M\xC3\xBCller Stra\xC3\x9F" "e"},
      {"Cyrillic", "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80"},
      {"Japanese", "\xE3\x83\x95\xE3\x82\xA1\xE3\x83\xBC\xE3\x83\xA0 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"emoji", "farm \xF0\x9F\x8C\xBB"},
      {"Latin-1 bytes, not UTF-8", "caf\xE9-\xFF"},
      {"what Windows refuses", "a\\b:c?d*e|f"},
      {"an escape's look-alike", "\xC2\x98" "00E9"},
  };
  return all;
}

std::set<std::string> listed(const std::string& native_folder) {
  std::set<std::string> out;
  if (DIR* d = ::opendir(native_folder.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") out.insert(n);
    }
    ::closedir(d);
  }
  return out;
}

bool is_dir(const std::string& native) {
  struct stat st;
  return ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string real(const std::string& native) {
  char buf[PATH_MAX];
  return ::realpath(native.c_str(), buf) ? std::string(buf) : std::string();
}

bool write_whole(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
  return CloseHandle(h) && ok;
}

std::string read_whole(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<not opened>";
  char buf[256];
  DWORD n = 0;
  ReadFile(h, buf, sizeof buf, &n, nullptr);
  CloseHandle(h);
  return std::string(buf, n);
}

using FileNames = TestFolder;

TEST_F(FileNames, EveryNameReachesTheDiskUnchangedThroughEachFileCall) {
  for (const Name& name : names()) {
    SCOPED_TRACE(name.what);
    const std::string home = root + "/" + name.bytes;
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);

    // The special folder: made with the name's bytes, and handed out in a form that leads back.
    char folder[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder), S_OK);
    ASSERT_TRUE(is_dir(home + "/data"));
    EXPECT_EQ(listed(root), std::set<std::string>{name.bytes});
    const std::string data = folder;

    // A folder made, a file written beside its place and moved over it, written through.
    ASSERT_TRUE(CreateDirectoryA((data + "\\profiles").c_str(), nullptr));
    ASSERT_TRUE(is_dir(home + "/data/profiles"));
    ASSERT_TRUE(write_whole(data + "\\profiles\\user.dat.tmp", "first"));
    ASSERT_TRUE(MoveFileExA((data + "\\profiles\\user.dat.tmp").c_str(), (data + "\\profiles\\user.dat").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    ASSERT_TRUE(write_whole(data + "/profiles/user.dat.tmp", "second"));
    ASSERT_TRUE(ReplaceFileA((data + "/profiles/user.dat").c_str(), (data + "/profiles/user.dat.tmp").c_str(), nullptr,
                             REPLACEFILE_WRITE_THROUGH, nullptr, nullptr));
    EXPECT_EQ(listed(home + "/data/profiles"), std::set<std::string>{"user.dat"});
    EXPECT_EQ(read(name.bytes + "/data/profiles/user.dat"), "second");

    // A file named so: found, listed, opened by the name found, renamed, deleted.
    make_file(name.bytes + "/data/profiles/" + name.bytes + ".txt", "by name");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((data + "\\profiles\\*.txt").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    const std::string found_path = data + "\\profiles\\" + found.cFileName;
    EXPECT_EQ(read_whole(found_path), "by name");
    EXPECT_NE(GetFileAttributesA(found_path.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(MoveFileA(found_path.c_str(), (data + "\\profiles\\moved.txt").c_str()));
    ASSERT_TRUE(MoveFileA((data + "\\profiles\\moved.txt").c_str(), found_path.c_str()));
    EXPECT_EQ(read(name.bytes + "/data/profiles/" + name.bytes + ".txt"), "by name");
    ASSERT_TRUE(DeleteFileA(found_path.c_str()));
    EXPECT_EQ(listed(home + "/data/profiles"), std::set<std::string>{"user.dat"});

    // The C run-time's calls through the layer.
    FILE* f = platform::fs::fopen((data + "/profiles/c.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("c", f);
    std::fclose(f);
    EXPECT_EQ(read(name.bytes + "/data/profiles/c.txt"), "c");
    ASSERT_EQ(platform::fs::mkdir((data + "/config").c_str()), 0);
    EXPECT_TRUE(is_dir(home + "/data/config"));

    // A link's target is named so that the name leads to it.
    ASSERT_EQ(::symlink("profiles/user.dat", (home + "/data/kept.dat").c_str()), 0);
    const std::string target = platform::fs::link_target(data + "/kept.dat");
    EXPECT_EQ(platform::fs::resolve(target, platform::fs::Intent::existing).native,
              real(home + "/data/profiles/user.dat"));
    EXPECT_EQ(read_whole(target), "second");

    // The current folder, a full path and the temporary folder.
    ASSERT_TRUE(SetCurrentDirectoryA((data + "\\profiles").c_str()));
    char here[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, here), 0u);
    EXPECT_EQ(read_whole(std::string(here) + "/user.dat"), "second");
    char full[MAX_PATH];
    ASSERT_GT(GetFullPathNameA("user.dat", MAX_PATH, full, nullptr), 0u);
    EXPECT_EQ(read_whole(full), "second");
    ASSERT_EQ(::chdir(root.c_str()), 0);
    ::setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    ASSERT_EQ(::mkdir((home + "/tmp").c_str(), 0700), 0);
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    ASSERT_TRUE(write_whole(std::string(temp) + "t.dat", "temp"));
    EXPECT_EQ(read(name.bytes + "/tmp/t.dat"), "temp");
    const std::string own = platform::fs::own_temp_folder("game");
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(is_dir(home + "/tmp/game-" + std::to_string(::getuid())));

    // A path on the command line. Its words keep the characters Windows refuses in names as
    // typed (a switch may hold a colon), so only names without them are looked for there.
    if (name.bytes.find_first_of("\\:?*|") == std::string::npos) {
      platform::set_command_line({"fernhollow", "-demofile=" + home + "/rec.dmo"});
      const std::string line = GetCommandLineA();
      const size_t at = line.find("-demofile=");
      ASSERT_NE(at, std::string::npos);
      ASSERT_TRUE(write_whole(line.substr(at + 10, line.find('"', at) - at - 10), "rec"));
      EXPECT_EQ(read(name.bytes + "/rec.dmo"), "rec");
    }

    // The wide calls take the same names.
    wchar_t wide[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, wide, CSIDL_APPDATA, FALSE));
    const std::wstring wide_file = std::wstring(wide) + L"/w.dat";
    HANDLE h = CreateFileW(wide_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(on_disk(name.bytes + "/data/w.dat"));

    EXPECT_EQ(listed(root), std::set<std::string>{name.bytes});
    std::filesystem::remove_all(home);
    platform::fs::forget_listings();
  }
}

TEST_F(FileNames, AMissingNameIsStillFoundIgnoringCaseBesideSuchNames) {
  make_file("\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 jos\xC3\xA9/Data.XML", "found");  // "Данные josé"
  char folder[MAX_PATH];
  ::setenv("XDG_DATA_HOME", (root + "/\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 jos\xC3\xA9").c_str(), 1);
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder), S_OK);
  // The game's spelling of its own file, and the folder upper-cased as cp1251 folds it.
  EXPECT_EQ(read_whole(std::string(folder) + "\\data.xml"), "found");
  std::string upper = folder;
  const size_t last = upper.find_last_of('/') + 1;
  upper = upper.substr(0, last) + platform::cp1251_upper(upper.substr(last));
  EXPECT_NE(upper, folder);
  EXPECT_EQ(read_whole(upper + "\\DATA.XML"), "found");
  // Two names that are not UTF-8 never stand for each other.
  make_file("caf\xE9", "e9");
  EXPECT_EQ(read_whole("caf\xE9"), "<not opened>");  // narrow \xE9 is the Cyrillic letter
  EXPECT_EQ(read_whole(platform::cp1251_path_from_native("caf\xE8")), "<not opened>");
  EXPECT_EQ(read_whole(platform::cp1251_path_from_native("caf\xE9")), "e9");
}

TEST_F(FileNames, WordsShowTheNameAsThePlayerKnowsIt) {
  ::setenv("XDG_DATA_HOME", (root + "/home-jos\xC3\xA9/u \xE6\x97\xA5\xE6\x9C\xAC/caf\xE9").c_str(), 1);
  char folder[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder), S_OK);
  platform::clear_message_box_log();
  testing::internal::CaptureStderr();
  MessageBoxA(nullptr, (std::string("Could not be stored in ") + folder + ".").c_str(), "Fern Hollow", MB_OK);
  const std::string printed = testing::internal::GetCapturedStderr();
  // The byte that is no letter shows as the replacement character, never as another folder's letter.
  const std::string shown =
      "Could not be stored in " + root + "/home-jos\xC3\xA9/u \xE6\x97\xA5\xE6\x9C\xAC/caf\xEF\xBF\xBD.";
  ASSERT_FALSE(platform::message_box_log().empty());
  EXPECT_EQ(platform::message_box_log().back().request.text, shown);
  EXPECT_NE(printed.find(shown), std::string::npos);
  platform::clear_message_box_log();
}

}  // namespace
