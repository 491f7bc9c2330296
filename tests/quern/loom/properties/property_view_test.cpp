/*
 * Checks the records that tell a property editor how to show each value, and the selecters that
 * offer it a list of choices. Reading a property through a holder records a view under the set's
 * and the property's names, but only while the global view holder exists. The window style and
 * info holders are globals with create and delete calls as well, so the tests put them into a
 * known state themselves. The list selecter tests need no globals and work on strings alone.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "src/quern/loom/properties/property_holder.h"
#include "src/quern/loom/properties/property_view.h"
#include "tests/quern/loom/properties/recording.h"

namespace qp = quern::properties;

namespace {

const qp::UpdaterPtr kNoUpdater;

// The view holder is global, so it is deleted on both sides of a test: before, in case another
// test left one, and after, so that none leaks out.
class ViewTest : public ::testing::Test {
 protected:
  qp::PropertyManager manager;
  void SetUp() override { qp::delete_property_view_holder(); }
  void TearDown() override { qp::delete_property_view_holder(); }
};

TEST_F(ViewTest, WithoutTheViewHolderNothingIsRegistered) {
  qp::PropertyHolder holder(&manager, "button");
  holder.property("size", 1, kNoUpdater);
  EXPECT_EQ(qp::property_view_holder(), nullptr);
  EXPECT_EQ(qp::find_view("button", "size"), nullptr);
  qp::create_property_view_holder();
  // Creating the view holder later does not bring back reads made before it existed.
  EXPECT_EQ(qp::find_view("button", "size"), nullptr);
}

TEST_F(ViewTest, TheLastReadDecidesTheEditorType) {
  qp::create_property_view_holder();
  qp::PropertyHolder holder(&manager, "button");
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {{"text", "string"}, {"flag", "bool"}, {"count", "integer"}, {"scale", "float"}};
  holder.property_text("text", "", kNoUpdater);
  holder.property("flag", false, kNoUpdater);
  holder.property("count", 1, kNoUpdater);
  holder.property("scale", 1.0f, kNoUpdater);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qp::PropertyView* view = qp::find_view("button", c.name);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->type, c.type);
    EXPECT_EQ(view->parameter, "");
  }
  // A later text read of the same name turns it back to plain text.
  holder.property_text("scale", "", kNoUpdater);
  EXPECT_EQ(qp::find_view("button", "scale")->type, "string");
  EXPECT_EQ(qp::find_view("other", "scale"), nullptr);
}

TEST_F(ViewTest, CreatingTheViewHolderAgainStartsEmpty) {
  qp::create_property_view_holder()->set_view("a", "b", qp::make_property_view("color", "p"));
  EXPECT_EQ(qp::find_view("a", "b")->parameter, "p");
  // Unlike the info holder tested below, a second create call discards what was there.
  qp::create_property_view_holder();
  EXPECT_EQ(qp::find_view("a", "b"), nullptr);
}

TEST(PropertyWndHolders, StyleLookupsFindNothingAndTheInfoHolderIsMadeOnce) {
  qp::delete_property_wnd_style_holder();
  EXPECT_EQ(qp::find_property_wnd_style("button"), nullptr);
  qp::create_property_wnd_style_holder();
  // The lookup answers null both without a style holder and with a newly created one, so callers
  // have to handle null in either case.
  EXPECT_EQ(qp::find_property_wnd_style("button"), nullptr);
  EXPECT_EQ(qp::find_property_wnd_style("button", "align"), nullptr);
  qp::delete_property_wnd_style_holder();

  EXPECT_EQ(qp::property_wnd_info_holder(), nullptr);
  qp::PropertyWndInfoHolder* info = qp::create_property_wnd_info_holder();
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->image(), nullptr);
  EXPECT_TRUE(info->entries().empty());
  // A second create call returns the existing object, so pointers handed out earlier stay good
  // until the delete call.
  EXPECT_EQ(qp::create_property_wnd_info_holder(), info);
  qp::delete_property_wnd_info_holder();
  EXPECT_EQ(qp::property_wnd_info_holder(), nullptr);
}

std::vector<std::string> items(const qp::StringListPropertyValueSelecter& selecter) {
  std::vector<std::string> out;
  for (int i = 0; i < selecter.count(); ++i) out.push_back(selecter.item(i));
  return out;
}

// Every semicolon separates two items, so a trailing one adds an empty item and an empty list
// still has one. Trimming takes spaces and tabs from the ends only: " c c " becomes "c c".
TEST(StringsContainerSelecter, SplitsAtSemicolonsAndTrims) {
  struct Case {
    const char* list;
    std::vector<std::string> items;
  } cases[] = {
      {"left;center;right", {"left", "center", "right"}},
      {"top;center;", {"top", "center", ""}},
      {"  a ;\tb\t; c c ", {"a", "b", "c c"}},
      {"single", {"single"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(items(*qp::make_strings_container_selecter(c.list, false, false, false)), c.items);
  }
}

TEST(StringsContainerSelecter, KeepsItsFlagsAndRefusesAnIndexPastTheEnd) {
  auto selecter = qp::make_strings_container_selecter("left;center;right", true, false, true);
  EXPECT_TRUE(selecter->flag_1());
  EXPECT_FALSE(selecter->flag_2());
  EXPECT_TRUE(selecter->flag_3());
  EXPECT_TRUE(selecter->is_string_list());
  // 3 is the first index past the three items, and -1 checks that a negative index is refused as
  // well.
  for (int index : {3, -1}) {
    // Caught by hand because the message is checked along with the exception type.
    try {
      selecter->item(index);
      ADD_FAILURE() << index;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
  }
}

}  // namespace
