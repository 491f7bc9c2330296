/*
 * Feeds texts to the updaters that write parsed values into variables or pass them to setters, and
 * checks both the result and whether the changed function or setter ran. The plain text functions
 * are tried on the same inputs, because they are looser about extra numbers and do not reduce
 * colours. Most variables start from a value the parse cannot give, so an untouched variable can
 * be told from one that was written.
 */
#include <gtest/gtest.h>

#include <boost/function.hpp>

#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/properties/value_text.h"
#include "src/quern/loom/properties/value_updater.h"
#include "tests/quern/loom/gui/resource_shelf.h"

namespace qp = quern::properties;
using quern::math::Dimensions2;
using quern::math::Point2;
using quern::math::Vector2;

namespace {

TEST(ValueUpdaterTest, PairsNeedExactlyTwoNumbersWhileTextToIntPairTakesTheFirstTwo) {
  Point2<int> point(1, 1);
  int changes = 0;
  auto updater = qp::make_value_updater(&point, [&] { ++changes; });
  // Three numbers are refused as a whole: the point keeps its value and the changed function is
  // not called.
  updater->update("10; 20; 30");
  EXPECT_EQ(point, Point2<int>(1, 1));
  EXPECT_EQ(changes, 0);
  int x = 0, y = 0;
  EXPECT_TRUE(qp::text_to_int_pair("10; 20; 30", x, y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  x = y = -1;
  // A failed parse leaves the outputs alone, so x is still -1 and not 7.
  EXPECT_FALSE(qp::text_to_int_pair("7", x, y));
  EXPECT_EQ(x, -1);

  updater->update("10; 20");
  EXPECT_EQ(point, Point2<int>(10, 20));
  EXPECT_EQ(changes, 1);

  // The integer list's own rules: a decimal point separates, and the character after a number
  // is taken whatever it is.
  Dimensions2<int> size;
  // Reads 1, takes the point as the separator, then reads 5.
  qp::make_value_updater(&size)->update("1.5");
  EXPECT_EQ(size, Dimensions2<int>(1, 5));
  Vector2<int> offset;
  // The space is skipped and the 3 is taken as the separator, which leaves 40 for the second
  // number.
  qp::make_value_updater(&offset)->update("120 340");
  EXPECT_EQ(offset.x, 120);
  EXPECT_EQ(offset.y, 40);
}

TEST(ValueUpdaterTest, ColoursAreReducedToEightBitsInTheUpdatersOnly) {
  Loom::Color colour(1, 2, 3, 4);
  auto variable = qp::make_value_updater(&colour);
  variable->update("300; 20; 30; 40");
  // Only the low eight bits are kept: 300 - 256 = 44.
  EXPECT_EQ(colour, Loom::Color(44, 20, 30, 40));
  variable->update("5; 6; 7");
  // With three numbers the alpha becomes 255. It does not keep the 40 set before.
  EXPECT_EQ(colour, Loom::Color(5, 6, 7, 255));
  variable->update("1; 2; 3; 4; 5");  // five numbers: a variable takes three or four only
  EXPECT_EQ(colour, Loom::Color(5, 6, 7, 255));

  Loom::Color exact;
  EXPECT_TRUE(qp::text_to_color("300; 20; 30; 40", exact));
  // The text function stores 300 as it is, so a caller that needs eight bits has to reduce the
  // value itself.
  EXPECT_EQ(exact, Loom::Color(300, 20, 30, 40));
  EXPECT_TRUE(qp::text_to_color("1; 2; 3", exact));
  EXPECT_EQ(exact.GetAlpha(), 255);
  EXPECT_FALSE(qp::text_to_color("1; 2", exact));

  std::vector<Loom::Color> set;
  // Unlike a variable, a setter accepts five numbers and uses the first four. Of the three updates
  // below two arrive: 256 wraps to 0, and "1; 2" is too short to call the setter at all.
  auto setter = qp::make_property_value_updater<const Loom::Color&>(
      [&](const Loom::Color& c) { set.push_back(c); });
  setter->update("1; 2; 3; 4; 5");
  setter->update("256; 2; 3");
  setter->update("1; 2");
  EXPECT_EQ(set, (std::vector<Loom::Color>{Loom::Color(1, 2, 3, 4), Loom::Color(0, 2, 3, 255)}));
}

TEST(ValueUpdaterTest, ScalarsParseTheCWay) {
  int number = 9;
  float real = 9;
  bool flag = true;
  std::string text;
  // Digits are read up to the first character that does not fit, and text without any leading
  // digits gives 0 instead of being refused.
  qp::make_value_updater(&number)->update("12abc");
  qp::make_value_updater(&real)->update("0.25x");
  // Only the exact lower-case "true" counts, so "TRUE" turns the flag off.
  qp::make_value_updater(&flag)->update("TRUE");
  qp::make_value_updater(&text)->update("as it is");
  EXPECT_EQ(number, 12);
  EXPECT_EQ(real, 0.25f);
  EXPECT_FALSE(flag);
  EXPECT_EQ(text, "as it is");
  qp::make_value_updater(&flag)->update("true");
  qp::make_value_updater(&number)->update("abc");
  EXPECT_TRUE(flag);
  EXPECT_EQ(number, 0);
}

TEST(ValueUpdaterTest, FontsComeFromTheSkinAndAnUnknownIdStillCallsTheChangedFunction) {
  const qp::FontPtr title = test_support::title_font();
  qp::FontPtr font;
  int changes = 0;
  auto updater = qp::make_value_updater(&font, [&] { ++changes; });
  updater->update("font.title");
  EXPECT_EQ(font, title);
  // An unknown id is not treated as a failed parse: the font is overwritten with null and the
  // change is reported, which makes two changes in all.
  updater->update("font.none");
  EXPECT_EQ(font, nullptr);
  EXPECT_EQ(changes, 2);
}

// Offers one setter taking its argument by value and one taking it by const reference, since both
// forms must bind.
struct Target {
  int width = 0;
  std::string name;
  void set_width(int w) { width = w; }
  void set_name(const std::string& n) { name = n; }
};

TEST(ValueUpdaterTest, SettersAreBoundToObjectsAndAnEmptySetterThrows) {
  Target target;
  qp::make_property_value_updater(&target, &Target::set_width)->update("42");
  qp::make_property_value_updater(&target, &Target::set_name)->update("label");
  EXPECT_EQ(target.width, 42);
  EXPECT_EQ(target.name, "label");

  // An empty function is accepted when the updater is made and throws only when a parsed value is
  // about to be passed to it.
  auto empty = qp::make_property_value_updater(boost::function<void(int)>());
  EXPECT_THROW(empty->update("1"), boost::bad_function_call);
  // A pair that does not parse never reaches the setter, empty or not.
  auto empty_pair = qp::make_property_value_updater(boost::function<void(const Point2<int>&)>());
  EXPECT_NO_THROW(empty_pair->update("1"));
  EXPECT_THROW(empty_pair->update("1; 2"), boost::bad_function_call);
}

TEST(ValueTextTest, WrittenForms) {
  EXPECT_EQ(qp::int_pair_to_text(-3, 40), "-3; 40");
  EXPECT_EQ(qp::color_to_text(Loom::Color(1, 2, 3, 255)), "1; 2; 3; 255");
  // The index is padded with zeros to five digits, and a longer number is written in full, not
  // cut.
  EXPECT_EQ(qp::index_to_string(7), "00007");
  EXPECT_EQ(qp::index_to_string(42), "00042");
  EXPECT_EQ(qp::index_to_string(123456), "123456");
}

TEST(EventResultsTest, FalseUntilSetAndOneByteEach) {
  quern::loom::EventFilterResult filter;
  quern::loom::EventHandleResult handle;
  EXPECT_FALSE(filter.accepted());
  EXPECT_FALSE(handle.handled());
  EXPECT_TRUE(filter.set_accepted(true).accepted());
  EXPECT_TRUE(handle.set_handled(true).handled());
  const bool yes = true;
  EXPECT_TRUE(quern::loom::EventHandleResult(yes).handled());
  EXPECT_EQ(sizeof(quern::loom::EventFilterResult), 1u);
}

}  // namespace
