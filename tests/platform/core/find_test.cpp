#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/core/fs_test_folder.h"
#include "win32/errors.h"
#include "win32/files.h"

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

}  // namespace
