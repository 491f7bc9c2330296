// The manager selecter, the common and language managers with moves between them, and the
// application's holder with its typed reads and style sub-holders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/loom_property_manager.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "tests/quern/loom/properties/recording.h"
#include "tests/quern/loom/properties/writer_child.h"
#include "tests/quern/loom/xml_files.h"

namespace qp = quern::properties;
namespace ql = quern::loom;
using quern::math::Dimensions2;
using quern::math::Point2;
using quern::math::Vector2;
using test_support::add;

namespace {

// Installs its own selecter as the global one that the free functions and the bool form of
// LoomPropertyHolder go through. Tests add managers to it, backed by XML files in the scratch
// folder.
class SelecterTest : public ::testing::Test {
 protected:
  void SetUp() override { ql::set_property_manager_selecter(&selecter); }
  void TearDown() override {
    // The global pointer has to be cleared before the selecter member is destroyed, or later tests
    // would reach a dead object. The view holder is global too, and one of the tests creates it.
    ql::set_property_manager_selecter(nullptr);
    qp::delete_property_view_holder();
  }
  std::string write(const std::string& name, const std::string& xml) {
    return xml_test::write_bytes(folder / name, xml);
  }
  // The files need not exist: a test may write one, both or neither beforehand, and a manager
  // without a file starts with no sets.
  void register_both() {
    selecter.register_property_manager(ql::kCommonPropertyManagerId, folder / "common.xml");
    selecter.register_property_manager(ql::kLangPropertyManagerId, folder / "lang.xml");
  }
  static std::string value_in(qp::PropertyManager* manager, const std::string& set, const std::string& name) {
    qp::Properties* found = manager->find_properties(set);
    if (!found) return "<no set>";
    auto value = found->property_map().find(name);
    return value == found->property_map().end() ? "<none>" : value->second->value();
  }

  test_support::ScratchFolder folder;
  ql::PropertyManagerSelecter selecter;
};

TEST_F(SelecterTest, ManagersAreListedInIdOrderNotRegistrationOrder) {
  const std::vector<std::string> ids{"vegetation", "lang_property_manager_id", "product", "bugs",
                                     "common_property_manager_id"};
  for (const std::string& id : ids) selecter.register_property_manager(id, folder / (id + ".xml"));
  // Starts with a null entry so that the size check below fails if the call appends to the list
  // instead of replacing its contents.
  std::vector<ql::PropertyManagerSelecter::ManagerPtr> listed{nullptr};
  selecter.property_managers(listed);
  const std::vector<std::string> in_order{"bugs", "common_property_manager_id", "lang_property_manager_id",
                                          "product", "vegetation"};
  ASSERT_EQ(listed.size(), in_order.size());
  for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].get(), selecter.property_manager(in_order[i])) << i;
  ASSERT_EQ(selecter.managers().size(), ids.size());
  // managers() keeps the order of registration, so "vegetation" comes first here although it is
  // last by id.
  EXPECT_EQ(selecter.managers()[0].get(), selecter.property_manager("vegetation"));
  EXPECT_EQ(selecter.property_manager("missing"), nullptr);
}

TEST_F(SelecterTest, OneSharedHolderPerNameUntilTheIdGoes) {
  selecter.register_property_manager("bugs", folder / "bugs.xml");
  // Bound by reference, so the test adds no ownership of its own to the holder.
  auto& first = selecter.holder("root/bee", "bugs");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(selecter.holder("root/bee", "bugs").get(), first.get());
  EXPECT_EQ(first->manager(), selecter.property_manager("bugs"));
  EXPECT_EQ(first->manager_id(), "bugs");
  // Holders are told apart by name within one id, so a second name gives a second object.
  EXPECT_NE(selecter.holder("root/wasp", "bugs").get(), first.get());

  selecter.unregister_property_manager("bugs");
  EXPECT_TRUE(selecter.managers().empty());
  EXPECT_EQ(selecter.holder("root/bee", "bugs"), nullptr);
  // Whatever a caller did to the empty pointer, the next one is empty again.
  selecter.holder("root/bee", "other") = std::make_shared<ql::LoomPropertyHolder>("x", "other");
  EXPECT_EQ(selecter.holder("root/bee", "bugs"), nullptr);
  // An unknown id is accepted quietly and must not throw.
  selecter.unregister_property_manager("never registered");
}

TEST_F(SelecterTest, AMalformedFileLeavesTheSelecterAsItWas) {
  const std::string good = write("good.xml", "<root><a x=\"1\"/></root>");
  // The inner element is never closed, so the text is not well-formed XML and parsing has to fail.
  const std::string broken = write("broken.xml", "<root><a x=\"1\"></root>");
  selecter.register_property_manager("product", good);
  qp::PropertyManager* before = selecter.property_manager("product");
  // A copy of the shared pointer keeps this holder alive, so the comparison after the failed
  // registration cannot match a new object at a reused address.
  auto holder = selecter.holder("root/a", "product");
  EXPECT_THROW(selecter.register_property_manager("product", broken), std::runtime_error);
  EXPECT_EQ(selecter.property_manager("product"), before);
  EXPECT_EQ(selecter.managers().size(), 1u);
  EXPECT_EQ(selecter.holder("root/a", "product"), holder);
  // The same failure with an id that was never registered must not leave a half-made entry behind.
  EXPECT_THROW(selecter.register_property_manager("bugs", broken), std::runtime_error);
  EXPECT_EQ(selecter.entries().count("bugs"), 0u);
}

TEST_F(SelecterTest, RegisteringAnIdAgainReplacesItsManagerAndHolders) {
  const std::string first = write("first.xml", "<root><a x=\"1\"/></root>");
  const std::string second = write("second.xml", "<root><a x=\"2\"/></root>");
  selecter.register_property_manager("product", first);
  // A weak pointer lets the test watch the holder without keeping it alive; if it has expired, the
  // selecter gave up the last reference.
  std::weak_ptr<ql::LoomPropertyHolder> old_holder = selecter.holder("root/a", "product");
  selecter.register_property_manager("product", second);
  ASSERT_EQ(selecter.managers().size(), 1u);
  EXPECT_EQ(selecter.managers()[0].get(), selecter.property_manager("product"));
  EXPECT_TRUE(old_holder.expired());
  // The default "0" differs from both files' values, so "2" can only have been read from the
  // second file.
  EXPECT_EQ(selecter.holder("root/a", "product")->property_text("x", "0", nullptr), "2");
}

TEST_F(SelecterTest, AfterSetReadOnlyNoManagerKeepsItsFileLocked) {
  const std::string early = write("early.xml", "<root><a x=\"1\"/></root>");
  const std::string late = write("late.xml", "<root><a x=\"1\"/></root>");
  selecter.register_property_manager("bugs", early);
  ASSERT_TRUE(selecter.property_manager("bugs")->holds_lock());
  // Reaches managers already registered, and is remembered for those registered afterwards, as
  // "late" shows.
  selecter.set_read_only();
  EXPECT_TRUE(selecter.property_manager("bugs")->is_read_only());
  EXPECT_FALSE(selecter.property_manager("bugs")->holds_lock());

  selecter.register_property_manager("vegetation", late);
  EXPECT_TRUE(selecter.property_manager("vegetation")->is_read_only());
  // A real write from another process confirms what the flags say about the lock.
  EXPECT_EQ(test_support::run_child_on_file("PropertyFileChild.DISABLED_Writes", late), 0);
}

TEST_F(SelecterTest, WithoutSelecterOrManagersNothingIsFoundOrMoved) {
  ql::set_property_manager_selecter(nullptr);
  EXPECT_EQ(ql::common_property_manager(), nullptr);
  EXPECT_EQ(ql::property_manager_for(false), nullptr);
  // The last argument names the destination: true moves to the common manager, false to the
  // language one. With no selecter there is neither, and the call returns without effect.
  ql::move_property("root/a", "x", true);
  ql::LoomPropertyHolder orphan("root/a", true);
  EXPECT_EQ(orphan.properties(), nullptr);
  // With no set to read from, a holder answers with the caller's default.
  EXPECT_EQ(orphan.property("pos", Point2<int>(3, 4), nullptr), Point2<int>(3, 4));

  // Only one of the two managers: the move leaves it alone.
  ql::set_property_manager_selecter(&selecter);
  selecter.register_property_manager(ql::kLangPropertyManagerId, write("lang.xml", "<root><a x=\"1\"/></root>"));
  // The common manager is missing, so the value must stay in the language file; taking it out
  // first would lose it.
  ql::move_property("root/a", "x", true);
  EXPECT_EQ(value_in(ql::lang_property_manager(), "root/a", "x"), "1");
  ql::LoomPropertyHolder unregistered("root/a", "vegetation");
  EXPECT_EQ(unregistered.properties(), nullptr);
  EXPECT_EQ(unregistered.property_text("x", "d", nullptr), "d");
}

TEST_F(SelecterTest, AMoveLeavesTheSourceAndKeepsTheDestinationsOwnText) {
  write("common.xml", "<root><a x=\"common\" y=\"1\"/><b z=\"only\"/></root>");
  write("lang.xml", "<root><a x=\"lang\"/></root>");
  register_both();
  // Both managers have an "x". The common one gives up its "common", while the language one keeps
  // its own "lang" and is not overwritten.
  ql::move_property("root/a", "x", false);
  EXPECT_EQ(value_in(ql::common_property_manager(), "root/a", "x"), "<none>");
  EXPECT_EQ(value_in(ql::common_property_manager(), "root/a", "y"), "1");
  EXPECT_EQ(value_in(ql::lang_property_manager(), "root/a", "x"), "lang");

  // The last value of a set takes the set with it, out of the file too.
  ql::move_property("root/b", "z", false);
  EXPECT_EQ(ql::common_property_manager()->find_properties("root/b"), nullptr);
  EXPECT_EQ(value_in(ql::lang_property_manager(), "root/b", "z"), "only");
  ql::common_property_manager()->save();
  const std::string saved = xml_test::read_bytes(folder / "common.xml");
  // Searches for the value "only", which appears nowhere else in the file; the y check shows that
  // the rest was still saved.
  EXPECT_EQ(saved.find("only"), std::string::npos) << saved;
  EXPECT_NE(saved.find("y=\"1\""), std::string::npos) << saved;
  // A value that is nowhere moves nothing.
  ql::move_property("root/none", "z", true);
  // The destination set must not be created before a value to move has been found.
  EXPECT_EQ(ql::common_property_manager()->find_properties("root/none"), nullptr);
}

TEST_F(SelecterTest, ACommonHolderMovesWhatItReadsOutOfTheLanguageFile) {
  write("lang.xml", "<root><title text=\"Farm\" size=\"3\"/></root>");
  // Only lang.xml was written, so the common manager starts empty and whatever it holds later came
  // from a read.
  register_both();
  ql::LoomPropertyHolder common("root/title", true);
  EXPECT_EQ(common.manager_id(), "common_property_manager_id");
  // The read first moves "text" out of the language file and then returns it, so the default is
  // not used. "size" was not asked for and stays where it was.
  EXPECT_EQ(common.property_text("text", "default", nullptr), "Farm");
  EXPECT_EQ(value_in(ql::lang_property_manager(), "root/title", "text"), "<none>");
  EXPECT_EQ(value_in(ql::lang_property_manager(), "root/title", "size"), "3");

  ql::LoomPropertyHolder lang("root/title", false);
  EXPECT_EQ(lang.property("text", 0, nullptr), 0);  // "Farm" came back and parses as no number
  EXPECT_EQ(value_in(ql::lang_property_manager(), "root/title", "text"), "Farm");
  // Its only value gone, the common set left its manager and the common holder is unattached.
  EXPECT_EQ(value_in(ql::common_property_manager(), "root/title", "text"), "<no set>");
  EXPECT_EQ(common.properties(), nullptr);
}

TEST_F(SelecterTest, TypedReadsParseTheStoredTextAndNameTheirEditors) {
  write("common.xml",
        "<root><w p=\"12; 34; 56\" d=\"7; 8\" v=\"-1; 2\" c3=\"10; 20; 30\" big=\"300; 0; 0; 300\" "
        "short=\"5\" bad=\"1; 2\"/></root>");
  register_both();
  // Views are recorded while a property is read, so the holder must exist before the first read
  // below.
  qp::create_property_view_holder();
  ql::LoomPropertyHolder holder("root/w", true);
  // Only the first two numbers count: "12; 34; 56" gives (12, 34).
  EXPECT_EQ(holder.property("p", Point2<int>(), nullptr), Point2<int>(12, 34));
  EXPECT_EQ(holder.property("d", Dimensions2<int>(), nullptr), Dimensions2<int>(7, 8));
  const Vector2<int> v = holder.property("v", Vector2<int>(), nullptr);
  EXPECT_EQ(v.x, -1);
  EXPECT_EQ(v.y, 2);
  // Three numbers leave out alpha, which becomes 255.
  EXPECT_EQ(holder.property("c3", Loom::Color(), nullptr), Loom::Color(10, 20, 30, 255));
  // Components are not clamped to 255; 300 comes back as 300.
  EXPECT_EQ(holder.property("big", Loom::Color(), nullptr), Loom::Color(300, 0, 0, 300));
  // One number does not make a point, so the caller's (9, 9) is returned. The bare conversion,
  // point_from_text, would give (0, 0) for such text.
  EXPECT_EQ(holder.property("short", Point2<int>(9, 9), nullptr), Point2<int>(9, 9));
  // Colours behave differently from points: with too few numbers the answer is opaque black, not
  // the caller's default.
  EXPECT_EQ(holder.property("bad", Loom::Color(1, 1, 1, 1), nullptr), Loom::Color(0, 0, 0, 255));
  // Defaults are written in their text forms.
  EXPECT_EQ(holder.property("new_size", Dimensions2<int>(4, 5), nullptr), Dimensions2<int>(4, 5));
  // Read only for its side effect: the missing value is stored as its default, with alpha written
  // out.
  holder.property("new_color", Loom::Color(1, 2, 3, 4), nullptr);
  EXPECT_EQ(value_in(ql::common_property_manager(), "root/w", "new_size"), "4; 5");
  EXPECT_EQ(value_in(ql::common_property_manager(), "root/w", "new_color"), "1; 2; 3; 4");

  // A vector has no editor type of its own and is listed as plain "string".
  const std::vector<std::pair<std::string, std::string>> types{
      {"p", "position"}, {"d", "dimensions"}, {"v", "string"}, {"c3", "color"}};
  for (const auto& [name, type] : types) {
    qp::PropertyView* view = qp::find_view("root/w", name);
    ASSERT_NE(view, nullptr) << name;
    EXPECT_EQ(view->type, type) << name;
  }

  // Once the manager dropped the set, every read answers its default.
  ql::common_property_manager()->remove_properties("root/w");
  // The stored "12; 34; 56" went with the set, so the detached holder can offer only the default.
  EXPECT_EQ(holder.property("p", Point2<int>(1, 2), nullptr), Point2<int>(1, 2));
  EXPECT_EQ(holder.property("c3", Loom::Color(1, 2, 3, 4), nullptr), Loom::Color(1, 2, 3, 4));
}

// The conversions on their own, without a holder's default to fall back on: short text gives zeros
// for a point and opaque black for a colour.
TEST(PropertyTextConversions, TwoIntegersOrZeroAndColoursOrOpaqueBlack) {
  EXPECT_EQ(ql::point_from_text("12; 34; 56"), Point2<int>(12, 34));
  EXPECT_EQ(ql::point_from_text("12"), Point2<int>(0, 0));
  EXPECT_EQ(ql::dimensions_from_text("3; 4"), Dimensions2<int>(3, 4));
  EXPECT_EQ(ql::vector_from_text("-3; 4").x, -3);
  EXPECT_EQ(ql::color_from_text("1; 2; 3"), Loom::Color(1, 2, 3, 255));
  EXPECT_EQ(ql::color_from_text("1; 2; 3; 4"), Loom::Color(1, 2, 3, 4));
  EXPECT_EQ(ql::color_from_text("1; 2"), Loom::Color(0, 0, 0, 255));
}

TEST_F(SelecterTest, AStyleHolderReadsTheNamedSetAndFollowsASwitchOfStyle) {
  write("common.xml", "<root><red font_color=\"255; 0; 0; 255\"/></root>");
  register_both();
  ql::LoomPropertyHolder button("root/button", true);
  // The button has no "button_style" yet, so the default "root/plain" is used and that set is
  // created.
  auto style = button.style_holder("button_style", "root/plain");
  ASSERT_NE(style, nullptr);
  qp::Properties* plain = ql::common_property_manager()->find_properties("root/plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(style->properties(), plain);
  EXPECT_EQ(style->owner(), &button);
  EXPECT_EQ(style->manager_id(), "common_property_manager_id");
  // The button's own set inherits from the style set, besides the separate holder that reads it.
  ASSERT_EQ(button.properties()->inherited().size(), 1u);

  test_support::Journal journal;
  // The plain style has no font colour, so the default is returned; a colour built from three
  // numbers has alpha 255.
  EXPECT_EQ(style->property("font_color", Loom::Color(1, 2, 3), test_support::journal_updater(journal, "font")),
            Loom::Color(1, 2, 3, 255));
  // Drops anything the first read may have journaled, leaving only the effect of the switch.
  journal.clear();
  // Changing the style's name moves the style holder to "root/red" and runs the updater registered
  // while it was on "root/plain", now with the red set's text.
  button.properties()->property("button_style")->set_value("root/red");
  EXPECT_EQ(journal, (test_support::Journal{"font=255; 0; 0; 255"}));

  // The fixture's selecter still exists but can no longer be found, so a new holder gets no
  // manager and cannot make a style holder.
  ql::set_property_manager_selecter(nullptr);
  ql::LoomPropertyHolder orphan("root/button", true);
  EXPECT_EQ(orphan.style_holder("button_style", "root/plain"), nullptr);
}

TEST(ValueSelecterRegistry, ANewRegistryReplacesTheOldOne) {
  ql::ValueSelecterRegistry* first = ql::create_value_selecter_registry();
  (*first)["root/farm"]["pos_1"] = qp::make_strings_container_selecter("a;b", false, false, false);
  // A selecter is found only when both the set and the property name match; each of the next two
  // lookups gets one of them wrong.
  EXPECT_NE(ql::find_value_selecter("root/farm", "pos_1"), nullptr);
  EXPECT_EQ(ql::find_value_selecter("root/farm", "pos_2"), nullptr);
  EXPECT_EQ(ql::find_value_selecter("root/barn", "pos_1"), nullptr);
  // From here on "first" refers to the replaced registry and must not be used.
  ql::create_value_selecter_registry();
  ASSERT_NE(ql::value_selecter_registry(), nullptr);
  EXPECT_TRUE(ql::value_selecter_registry()->empty());
}

TEST(StripAfterDot, CutsAfterTheFirstDot) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"item.00001", "item."}, {"a.b.c", "a."}, {"plain", "plain"}, {"", ""}, {".x", "."}};
  // Taken by value because strip_after_dot edits its argument in place and the cases are const.
  // The dot itself stays: "a.b.c" becomes "a.", and text without a dot is unchanged.
  for (auto [text, expected] : cases) {
    ql::strip_after_dot(text);
    EXPECT_EQ(text, expected);
  }
}

}  // namespace
