// What a named control does with its name and group, and the placement helpers.
#include <gtest/gtest.h>

#include "framework/media/resource_manager.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/control_placement.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "tests/quern/loom/controls/recording_control.h"
#include "tests/quern/loom/editor/editor_fixture.h"

namespace control_test {
namespace {

using editor_test::Point;
using editor_test::Size;
namespace ql = quern::loom;

class ControlPropertiesTest : public editor_test::EditorTest {
 protected:
  // Writes both files and registers them under their manager ids. Calling it again gives a test
  // freshly loaded managers without the changes made by earlier controls.
  void use_files(const std::string& common, const std::string& lang) {
    selecter.register_property_manager(ql::kCommonPropertyManagerId, xml_test::write_bytes(folder / "common.xml", common));
    selecter.register_property_manager(ql::kLangPropertyManagerId, xml_test::write_bytes(folder / "lang.xml", lang));
  }
  Log log;
};

TEST_F(ControlPropertiesTest, AStoredRectangleAppliesInTheConstructorWithoutDerivedHooks) {
  use_files("<root/>", "<root><panel position=\"30; 40\" dimensions=\"70; 20\"/></root>");
  // The base constructor applies the stored values. Virtual calls made there do not reach
  // overrides of the derived class, so the rectangle is set while the log stays empty.
  RecordingControl panel(&log, "panel", "root/panel", ql::kLangPropertyManagerId);
  EXPECT_EQ(panel.position(), (Point{30, 40}));
  EXPECT_EQ(panel.dimensions(), (Size{70, 20}));
  EXPECT_TRUE(log.empty());
  ASSERT_NE(panel.property_holder(), nullptr);
  // The id passed to the constructor picks the manager that the holder works on.
  EXPECT_EQ(panel.property_holder()->manager(), ql::lang_property_manager());
  EXPECT_EQ(panel.name(), "root/panel");

  // Later edits reach the control through the same updaters, now with its own hooks.
  panel.property_holder()->properties()->property("position")->set_value("1; 2");
  // The edit goes to the property and not to the control, yet the control moves at once. It is
  // fully constructed by now, so its overrides are called and write to the log.
  EXPECT_EQ(panel.position(), (Point{1, 2}));
  EXPECT_EQ(log, (Log{"panel position_changing", "panel position_changed"}));

  // A second control of the set, inside a parent, takes the edited value.
  ql::Control frame;
  frame.set_position({100, 100});
  // The file still says "30; 40", but this control starts at 1, 2: controls of one name share the
  // property set in memory. Inside the frame at 100, 100 that gives 101, 102.
  ql::Control inside(&frame, "root/panel", ql::kLangPropertyManagerId);
  EXPECT_EQ(inside.absolute_position(), (Point{101, 102}));
  EXPECT_EQ(inside.property_holder()->window_position(), (Point{101, 102}));
}

TEST_F(ControlPropertiesTest, AnEmptyNameRegistersNothing) {
  ql::Control unnamed("", ql::kLangPropertyManagerId);
  EXPECT_EQ(unnamed.property_holder(), nullptr);
  // A name that is not empty gets a holder, even though this test supplies no property files.
  ql::Control named("somewhere", ql::kLangPropertyManagerId);
  EXPECT_NE(named.property_holder(), nullptr);
}

TEST_F(ControlPropertiesTest, MultiInstancesIsLeftOutOfTheManagerOfTheGroup) {
  // Both managers get the same sets, so the mark itself shows which manager was chosen.
  const std::string sets = "<root><a multi_instances=\"1\" x=\"2\"/><b multi_instances=\"1\"/></root>";
  use_files(sets, sets);
  struct Case {
    const char* name;
    std::string group;
    bool common_marked, lang_marked;
  } cases[] = {
      // The default group looks in the common manager.
      {"root/a", ql::kLangPropertyManagerId, true, false},
      {"root/b", ql::kCommonPropertyManagerId, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loaded anew for each case, because the mark and the modified state of the previous case
    // would otherwise carry over.
    use_files(sets, sets);
    ASSERT_FALSE(ql::common_property_manager()->is_modified());
    ql::Control control(c.name, c.group);
    auto marked = [&](quern::properties::PropertyManager* m) {
      return m->find_properties(c.name)->property("multi_instances")->is_transient();
    };
    EXPECT_EQ(marked(ql::common_property_manager()), c.common_marked);
    // Constructing the control is enough to turn the manager from unmodified to modified, since
    // marking the property counts as a change.
    EXPECT_EQ(ql::common_property_manager()->is_modified(), c.common_marked);
    EXPECT_EQ(marked(ql::lang_property_manager()), c.lang_marked);
  }
  // A group without a manager has nothing to mark.
  ql::Control elsewhere("root/a", "no_such_manager_id");
  // The holder exists because the name is not empty, but without a manager it has no property set.
  EXPECT_EQ(elsewhere.property_holder()->properties(), nullptr);
}

TEST_F(ControlPropertiesTest, AlignmentReadsTheSkinsExactWords) {
  const std::string skin_file = xml_test::write_bytes(
      folder / "skin.xml",
      "<root><centred align=\"center\" position=\"300,40\"/><capital align=\"Center\" position=\"300,40\"/>"
      "<right align=\"right\" position=\"300,40\"/><unplaced align=\"right\"/><unaligned position=\"300,40\"/>"
      "<odd align=\"center\" position=\"-300,40\"/></root>");
  ql::set_skin_file(skin_file.c_str());
  // The skin is created over this local object, so delete_skin at the end of the test must run
  // before it goes out of scope.
  Loom::ResourceManager resources(nullptr);
  ql::create_skin(&resources);
  // The stored x is the anchor. With width 101, "center" gives 300 - 50 = 250 and "right" gives
  // 300 - 101 = 199. "Center" is not recognised, so the position is used as it stands.
  struct Case {
    const char* path;
    int width;
    Point expected;
  } cases[] = {
      {"root/centred", 101, {250, 40}}, {"root/capital", 101, {300, 40}}, {"root/right", 101, {199, 40}},
      {"root/unplaced", 101, {5, 6}},   {"root/unaligned", 101, {5, 6}},  {"root/odd", 101, {-350, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ql::Control control;
    // A recognisable start position: entries that lack either the alignment or the position must
    // leave it at 5, 6.
    control.set_position({5, 6});
    control.set_dimensions({c.width, 10});
    ql::align_control(&control, c.path);
    EXPECT_EQ(control.position(), c.expected);
  }
  // By the control's own name.
  ql::Control named("root/centred", "no_such_manager_id");
  // Without a path the control's name serves as one, and width 100 gives 300 - 50 = 250.
  named.set_dimensions({100, 10});
  ql::align_control(&named);
  EXPECT_EQ(named.position(), (Point{250, 40}));
  ql::delete_skin();
}

TEST_F(ControlPropertiesTest, CentringInTheParentTruncatesTowardsZero) {
  ql::Control lone;
  lone.set_position({3, 3});
  ql::center_in_parent(&lone);
  // Without a parent there is nothing to centre in, so the position stays.
  EXPECT_EQ(lone.position(), (Point{3, 3}));

  ql::Control parent;
  parent.set_dimensions({100, 51});
  struct Case {
    Size size;
    Point expected;
  } cases[] = {{{20, 10}, {40, 20}}, {{121, 60}, {-10, -4}}, {{0, 0}, {50, 25}}};
  // Half the difference is cut towards zero: (51 - 10) / 2 gives 20, (100 - 121) / 2 gives -10 and
  // (51 - 60) / 2 gives -4, where rounding down would give -11 and -5. A child larger than its
  // parent therefore sticks out on both sides.
  for (const Case& c : cases) {
    // The empty name keeps stored properties out, so only the parent and the size decide the
    // position.
    ql::Control child(&parent, "", ql::kLangPropertyManagerId);
    child.set_dimensions(c.size);
    ql::center_in_parent(&child);
    EXPECT_EQ(child.position(), c.expected);
  }
}

}  // namespace
}  // namespace control_test
