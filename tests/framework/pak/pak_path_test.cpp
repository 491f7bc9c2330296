#include <gtest/gtest.h>

#include <string>

#include "framework/shell/pak_path.h"

namespace {

TEST(PakPath, FoldTable) {
  struct Case {
    const char* path;
    const char* key;
  } cases[] = {
      {"data/images//x.png", "DATA\\IMAGES\\X.PNG"},
      {"DATA\\IMAGES\\X.PNG", "DATA\\IMAGES\\X.PNG"},
      {"data\\sub\\..\\images\\x.png", "DATA\\IMAGES\\X.PNG"},
      {"data/sub/../../x.png", "DX.PNG"},       // ".." never climbs over the first character
      {"./data/x.png", ".\\DATA\\X.PNG"},       // a single "." stays
      {"../x.png", "..\\X.PNG"},                // a leading ".." is copied
      {"a/..b/c", "AB\\C"},                     // only the two dots are looked at
      {"a/b/..", "A\\"},
      {"/..\\../x", "X"},                       // climbing from the root stays at the start
      {"x//\\\\y", "X\\Y"},
      {"", ""},
      {"Images\\\xC0\xE1.png", "IMAGES\\\xC0\xE1.PNG"},  // only a-z change case
  };
  for (const Case& c : cases) {
    std::string key = "stale";
    ASSERT_TRUE(FoldPakPath(c.path, &key)) << c.path;
    EXPECT_EQ(key, c.key) << c.path;
  }
}

TEST(PakPath, KeysLongerThan255AreRefused) {
  std::string key;
  EXPECT_TRUE(FoldPakPath(std::string(255, 'a').c_str(), &key));
  EXPECT_EQ(key, std::string(255, 'A'));
  EXPECT_FALSE(FoldPakPath(std::string(256, 'a').c_str(), &key));
  EXPECT_FALSE(FoldPakPath(std::string(4096, '/').append(256, 'b').c_str(), &key));
  // Long input that folds short is fine: the limit is on the key.
  EXPECT_TRUE(FoldPakPath((std::string("x") + std::string(400, '/') + "y").c_str(), &key));
  EXPECT_EQ(key, "X\\Y");
  EXPECT_TRUE(FoldPakPath((std::string(250, 'a') + "/../" + std::string(250, 'b')).c_str(), &key));
  EXPECT_EQ(key, "A" + std::string(250, 'B'));
}

TEST(PakPath, EntryKeysOnlyChangeCase) {
  EXPECT_EQ(PakEntryKey("Data//Sub\\..\\x.Png"), "DATA//SUB\\..\\X.PNG");
}

}  // namespace
