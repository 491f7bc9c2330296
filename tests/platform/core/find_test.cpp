#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/platform/core/fs_test_folder.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace {

class Find : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    make_file("Files/a.txt", "1");
    make_file("Files/B.TXT", "22");
    make_file("Files/c.txt.bak");
    make_file("Files/notes.text");
    make_file("Files/readme");
    make_file("Files/Sub/inner.txt");
    make_dir("Files/sub2");
  }

  // Names found for a pattern, in order; "!" followed by the error when nothing is.
  std::vector<std::string> names(const char* pattern) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern, &d);
    if (h == INVALID_HANDLE_VALUE) return {"!" + std::to_string(GetLastError())};
    std::vector<std::string> out;
    do {
      out.push_back(d.cFileName);
    } while (FindNextFileA(h, &d));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return out;
  }

  // The whole file through the layer, "!" and the error when it does not open.
  static std::string read_whole(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "!" + std::to_string(GetLastError());
    char buf[256];
    DWORD n = 0;
    const BOOL ok = ReadFile(h, buf, sizeof buf, &n, nullptr);
    CloseHandle(h);
    return ok ? std::string(buf, n) : "!read";
  }
};

using Names = std::vector<std::string>;

TEST_F(Find, Masks) {
  const Names all = {".", "..", "a.txt", "B.TXT", "c.txt.bak", "notes.text", "readme", "Sub", "sub2"};
  struct Case {
    const char* pattern;
    Names expect;
  } cases[] = {
      {"files\\*.txt", {"a.txt", "B.TXT"}},
      {"FILES/*.TXT", {"a.txt", "B.TXT"}},
      {"files\\*", all},
      {"files\\*.*", all},  // dotless names too
      {"files\\?.txt", {"a.txt", "B.TXT"}},
      {"files\\readm?", {"readme"}},
      {"files\\readme?", {"readme"}},  // a trailing "?" may match nothing
      {"files\\readme.", {"readme"}},  // a trailing "." matches the end of a dotless name
      {"files\\*.", {".", "..", "readme", "Sub", "sub2"}},
      {"files\\*.t?t", {"a.txt", "B.TXT"}},
      {"files\\c.*", {"c.txt.bak"}},
      {"files\\SU*", {"Sub", "sub2"}},  // a folder mask
      {"files\\sub\\*.txt", {"inner.txt"}},
      {"files\\README", {"readme"}},  // no wildcard: the one name, as spelt on disk
      {"files\\*.png", {"!2"}},
      {"nothere\\*.txt", {"!3"}},
      {"files\\", {"!2"}},
      {"files\\a|b", {"!123"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names(c.pattern), c.expect) << c.pattern;
}

TEST_F(Find, DataDescribesEachEntry) {
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("Files\\S*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(d.cFileName, "Sub");
  EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
  FindClose(h);

  h = FindFirstFileA("Files\\b.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(d.nFileSizeLow, 2u);
  EXPECT_EQ(d.nFileSizeHigh, 0u);
  WIN32_FILE_ATTRIBUTE_DATA a;
  ASSERT_TRUE(GetFileAttributesExA("Files\\B.TXT", GetFileExInfoStandard, &a));
  EXPECT_EQ(d.ftLastWriteTime.dwLowDateTime, a.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(d.ftLastWriteTime.dwHighDateTime, a.ftLastWriteTime.dwHighDateTime);
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));

  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindNextFileA(nullptr, &d));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(Find, Cp1251NamesComeBackInTheCodePage) {
  make_file("Files/Ёлка.txt");
  // "ёЛКА.*" in windows-1251.
  std::vector<std::string> found = names("files\\\xB8\xCB\xCA\xC0.*");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], "\xA8\xEB\xEA\xE0.txt");
}

// Names beyond windows-1251 are matched letter by letter as the player knows them: a "?" is one
// letter however wide its narrow form, an escape in the mask is the letter it stands for, and
// case folds as the resolver folds it. Every name found opens.
TEST_F(Find, MasksMatchLettersBeyondTheCodePage) {
  make_file("Names/jos\xC3\xA9.txt", "e acute");
  make_file("Names/\xE6\x97\xA5\xE6\x9C\xAC.txt", "nihon");
  make_file("Names/\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0.txt", "yolka");
  make_file("Names/\xF0\x9F\x8C\xBB.txt", "flower");
  make_file("Names/what?.txt", "question");
  make_file("Names/whatX.txt", "x");
  make_file("Names/caf\xE9.bin", "latin-1 byte");
  const std::string jose = "jos\x98" "00E9.txt", nihon = "\x98" "65E5\x98" "672C.txt",
                    flower = "\x98" "D83C\x98" "DF3B.txt", what = "what\x98" "003F.txt";
  struct Case {
    const char* pattern;
    Names expect;
  } cases[] = {
      {"names\\jos?.txt", {jose}},
      {"NAMES\\JOS?.TXT", {jose}},
      {"names\\jos\x98" "00E9.txt", {jose}},
      {"names\\JOS\x98" "00E9.TXT", {jose}},
      // The resolver folds ASCII and windows-1251 letters only: JOSÉ opens no josé, nor lists it.
      {"names\\JOS\x98" "00C9.TXT", {"!2"}},
      {"names\\?\x98" "672C.txt", {nihon}},
      {"names\\\x98" "65E5?.txt", {nihon}},
      {"names\\\x98" "65E5*", {nihon}},
      {"names\\??.txt", {nihon, flower}},
      {"names\\?.txt", {flower}},  // a letter beyond the 16-bit units is one letter too
      {"names\\\xB8\xcb?\xc0.TXT", {"\xA8\xEB\xEA\xE0.txt"}},
      {"names\\what?.txt", {what, "whatX.txt"}},
      {"names\\what\x98" "003F.txt", {what}},  // an escaped "?" is the letter, no wildcard
      {"names\\caf?.bin", {"caf\x98" "DCE9.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Names found = names(c.pattern);
    EXPECT_EQ(found, c.expect);
    for (const std::string& name : found) {
      if (name[0] != '!') {
        EXPECT_NE(read_whole("names\\" + name)[0], '!') << name;
      }
    }
  }
  EXPECT_EQ(read_whole("names\\" + jose), "e acute");
  EXPECT_EQ(read_whole("names\\" + what), "question");
  EXPECT_EQ(read_whole("names\\JOS\x98" "00C9.TXT"), "!2");
}

// A name whose narrow form is longer than the search data holds (a letter beyond windows-1251
// takes five bytes there) is listed by a stand-in that fits, and the stand-in opens, replaces,
// renames and deletes that file. A stand-in that names another entry would open that one: the
// long name is then not listed.
TEST_F(Find, ALongNameIsListedByAStandInThatOpens) {
  std::string bare, with_ext;  // 255 bytes of 日本 on the disk (425 narrow bytes); 253 with ".txt"
  for (int i = 0; i < 85; ++i) bare += i % 2 ? "\xE6\x9C\xAC" : "\xE6\x97\xA5";
  with_ext = bare.substr(0, 83 * 3) + ".txt";
  ASSERT_EQ(bare.size(), 255u);
  make_file("Long/" + bare, "bare");
  make_file("Long/" + with_ext, "with extension");
  make_file("Long/short.txt", "short");

  const Names all = names("long\\*");
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[2], "short.txt");
  std::string bare_in = all[3], ext_in = all[4];
  if (read_whole("long\\" + bare_in) != "bare") std::swap(bare_in, ext_in);
  for (const std::string& in : {bare_in, ext_in}) {
    SCOPED_TRACE(in);
    EXPECT_LT(in.size(), size_t(MAX_PATH));
    EXPECT_EQ(in.compare(0, 5, "\x98" "65E5"), 0);  // the name's first letters
    EXPECT_NE(in.find('~'), std::string::npos);
  }
  EXPECT_EQ(ext_in.substr(ext_in.size() - 4), ".txt");
  EXPECT_EQ(read_whole("long\\" + bare_in), "bare");
  EXPECT_EQ(read_whole("LONG/" + ext_in), "with extension");
  EXPECT_EQ(names("long\\*"), all);  // the same stand-ins every time
  EXPECT_EQ(names("long\\*.txt"), (Names{"short.txt", ext_in}));
  EXPECT_EQ(names(("long\\" + bare_in).c_str()), Names{bare_in});  // the stand-in as a mask

  // Written, renamed and deleted by the stand-in: the long name on the disk is the one changed.
  HANDLE h = CreateFileA(("long\\" + bare_in).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "new", 3, &n, nullptr));
  CloseHandle(h);
  EXPECT_EQ(read("Long/" + bare), "new");
  ASSERT_TRUE(MoveFileA(("long\\" + ext_in).c_str(), "long\\moved.txt"));
  EXPECT_FALSE(on_disk("Long/" + with_ext));
  EXPECT_EQ(read("Long/moved.txt"), "with extension");
  ASSERT_TRUE(DeleteFileA(("long\\" + bare_in).c_str()));
  EXPECT_FALSE(on_disk("Long/" + bare));

  make_file("Long/" + bare, "bare again");
  make_file("Long/" + platform::native_from_path_name(platform::cp1251_to_utf16(bare_in)), "the stand-in's own");
  const Names now = names("long\\*");
  EXPECT_EQ(std::count(now.begin(), now.end(), bare_in), 1);
  EXPECT_EQ(now.size(), 5u);  // ".", "..", moved.txt, short.txt and the stand-in's own file
  EXPECT_EQ(read_whole("long\\" + bare_in), "the stand-in's own");
}

// A file named as a long name's stand-in in other letters is another file: the stand-in writes,
// reads and deletes the long name's file alone, and the other is found by its own name and stays.
TEST_F(Find, AStandInLeadsOnlyToTheLongNameItStandsFor) {
  std::string long_name;  // 249 bytes of 日本 and ".txt" on the disk
  for (int i = 0; i < 83; ++i) long_name += i % 2 ? "\xE6\x9C\xAC" : "\xE6\x97\xA5";
  long_name += ".txt";
  make_file("Long/" + long_name, "long");
  const Names listed = names("long\\*");
  ASSERT_EQ(listed.size(), 3u);
  const std::string stand_in = listed[2];
  // Its hash's and extension's letters in the other case.
  std::string other = platform::native_from_path_name(platform::cp1251_to_utf16(stand_in));
  for (char& c : other)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
  make_file("Long/" + other, "other");
  const std::string other_in = platform::cp1251_path_from_native(other);
  ASSERT_NE(other_in, stand_in);

  EXPECT_EQ(read_whole("long\\" + stand_in), "long");
  EXPECT_EQ(read_whole("long\\" + other_in), "other");
  HANDLE h = CreateFileA(("long\\" + stand_in).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "new", 3, &n, nullptr));
  CloseHandle(h);
  EXPECT_EQ(read("Long/" + long_name), "new");
  ASSERT_TRUE(DeleteFileA(("long\\" + stand_in).c_str()));
  EXPECT_FALSE(on_disk("Long/" + long_name));
  EXPECT_EQ(read("Long/" + other), "other");
  EXPECT_EQ(names("long\\*"), (Names{".", "..", other_in}));
}

}  // namespace
