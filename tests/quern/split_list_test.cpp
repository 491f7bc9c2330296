// The ";"-separated lists of the game data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "q/split_list.h"

namespace {

namespace fh = quern::fern_hollow;
using Names = std::vector<std::string>;

// Only a blank last piece goes: "a; " gives one name, while ";a" and "a; ;b" keep their empty
// ones.
TEST(SplitListTest, PiecesAreTrimmedAndOnlyATrailingBlankPieceIsDropped) {
  struct Case {
    const char* text;
    Names names;
  };
  const Case cases[] = {
      {"a;b", {"a", "b"}},      {"a; b", {"a", "b"}},      {"a;;b", {"a", "", "b"}},
      {"a; ", {"a"}},           {" a ;b", {"a", "b"}},     {"", {}},
      {"a; ;b", {"a", "", "b"}}, {";a", {"", "a"}},        {"a;\tb ; c", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The leftover entry shows that split_list replaces the list's contents, even when the text is
    // empty.
    Names out{"stale"};
    fh::split_list(out, c.text);
    EXPECT_EQ(out, c.names);
  }
}

}  // namespace
