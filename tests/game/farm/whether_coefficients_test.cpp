// The weather's multipliers: 1.0 where no data is given, each group filling its own weather
// kind, and the two errors of the look-ups.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "game/farm/whether_coefficients.h"
#include "game/support/game_harness.h"
#include "src/quern/loom/properties/property.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

TEST(WhetherCoefficientsTest, WithoutAPropertyManagerEveryMultiplierIsOne) {
  fh::WhetherCoefficients k;
  for (int kind = 0; kind < 3; ++kind) {
    EXPECT_EQ(k.product_k(kind), 1.0f);
    EXPECT_EQ(k.hungry_k(kind), 1.0f);
    EXPECT_EQ(k.bug_arrive_k(kind), 1.0f);
  }
}

// The fixture's language file gives "root/common/whether/sun" product="0.5" and nothing else.
TEST(WhetherCoefficientsTest, AValueUnderSunMovesIndexOneOnlyAndEditsFollow) {
  // The harness supplies the property data, so it has to be alive during the look-ups; the test
  // above has none and gets 1.0 throughout.
  game_test::GameHarness harness;
  fh::WhetherCoefficients k;
  // The index is the weather kind: normal, sun, rain.
  EXPECT_EQ(k.coefficients("product"), (std::vector<float>{1.0f, 0.5f, 1.0f}));
  EXPECT_EQ(k.coefficients("hungry"), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(k.coefficients("bug_arrive"), (std::vector<float>{1.0f, 1.0f, 1.0f}));

  ql::LoomPropertyHolder rain("root/common/whether/rain", false);
  // The edit comes after k has already answered for "hungry", so an old answer must not be kept.
  // Only the leading number of the text counts: "2.25 days" gives 2.25.
  rain.find_or_add_property("hungry", "1", nullptr)->set_value("2.25 days");
  EXPECT_EQ(k.hungry_k(2), 2.25f);
  EXPECT_EQ(k.hungry_k(1), 1.0f);
  EXPECT_EQ(k.product_k(2), 1.0f);
}

TEST(WhetherCoefficientsTest, UnknownKeysAndKindsThrow) {
  fh::WhetherCoefficients k;
  // Keys are case-sensitive. The error is thrown as a plain character pointer, which a handler for
  // std::exception would miss.
  try {
    k.coefficients("Product");
    FAIL() << "no throw";
  } catch (const char* text) {
    EXPECT_STREQ(text, "Unknown whether k type");
  }
  // These are the nearest values outside the valid kinds 0 to 2. Callers may depend on the exact
  // text, so it is compared as well as the exception's type.
  for (int kind : {-1, 3}) {
    SCOPED_TRACE(kind);
    for (auto lookup : {&fh::WhetherCoefficients::product_k, &fh::WhetherCoefficients::hungry_k,
                        &fh::WhetherCoefficients::bug_arrive_k}) {
      try {
        (k.*lookup)(kind);
        ADD_FAILURE() << "no throw";
      } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
      }
    }
  }
}

}  // namespace
