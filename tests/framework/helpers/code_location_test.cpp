/*
 * Checks that Loom::GetCodeLocation turns a code address into a module name, a section number and
 * an offset within that section, and that it returns false for addresses in no module.
 */
#include "framework/shell/code_location.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/shell/path_utils.h"

namespace {

// Gives the test a code address inside its own program; it is looked up, not called.
int first_function(int x) { return x + 1; }

TEST(GetCodeLocation, CodeOfThisProgram) {
  char name[260] = {};
  uint32_t section = 0, offset = 0;
  const void* here = reinterpret_cast<const void*>(&first_function);
  ASSERT_TRUE(Loom::GetCodeLocation(here, name, sizeof name, section, offset));
  EXPECT_GE(section, 1u);
  // Ties the test to the executable's name: renaming the test program means changing this string.
  EXPECT_EQ(Loom::GetFileNamePart(name), "framework_helpers_tests");

  // Another address in the same section lies at the matching distance.
  const char* later = static_cast<const char*>(here) + 16;
  uint32_t section2 = 0, offset2 = 0;
  ASSERT_TRUE(Loom::GetCodeLocation(later, name, sizeof name, section2, offset2));
  EXPECT_EQ(section2, section);
  EXPECT_EQ(offset2, offset + 16);
}

TEST(GetCodeLocation, NoModule) {
  char name[260] = {};
  // Starting at 7 lets the last check show that a failed lookup leaves the section as it was.
  uint32_t section = 7, offset = 7;
  EXPECT_FALSE(Loom::GetCodeLocation(nullptr, name, sizeof name, section, offset));
  EXPECT_FALSE(Loom::GetCodeLocation(reinterpret_cast<const void*>(0x10), name, sizeof name, section, offset));
  EXPECT_EQ(section, 7u);
}

}  // namespace
