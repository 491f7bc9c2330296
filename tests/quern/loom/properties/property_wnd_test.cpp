// The bridge to the external property window, against a recording window registered as the
// library, and the callback's index, copies and removals over real managers.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "src/quern/loom/loom_property_manager.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_holder.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/property_wnd.h"
#include "src/quern/loom/property_wnd_callback.h"
#include "src/quern/loom/property_wnd_interface.h"
#include "tests/quern/loom/properties/recording.h"
#include "tests/quern/loom/properties/recording_window.h"
#include "tests/quern/loom/xml_files.h"

namespace qp = quern::properties;
namespace ql = quern::loom;
namespace pw = quern::prop_wnd;

namespace {

using test_support::RecordingWindow;

// The module entry takes no arguments, so the window it hands out has to sit in a global. It is
// null except between install_window and TearDown.
RecordingWindow* g_window = nullptr;
pw::PropertyWndInterface* window_entry() { return g_window; }

// Gives each test its own selecter, window and scratch folder, while the bridge, the module
// registry and the installed selecter pointer are shared by the process. SetUp and TearDown
// therefore have to put all of that shared state back.
class PropertyWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ql::set_property_manager_selecter(&selecter);
    // The bridge remembers whether loading was tried, so one left by an earlier test would answer
    // from that old attempt.
    ql::PropertyWnd::destroy_instance();
  }
  void TearDown() override {
    // The bridge goes first, while its module is still registered and the window still exists,
    // because destroying it calls set_callback(nullptr) on the window.
    ql::PropertyWnd::destroy_instance();
    platform::unregister_module("property_wnd");
    g_window = nullptr;
    // The selecter is a member of this fixture and dies with it, so the global pointer must not
    // outlast the test.
    ql::set_property_manager_selecter(nullptr);
  }
  // Only makes the library findable. Nothing is loaded until a call on the bridge needs the
  // window, so a test may call this before or after it first uses the bridge.
  void install_window() {
    g_window = &window;
    platform::register_module("property_wnd", {platform::module_export("property_wnd_interface", &window_entry)});
  }
  // Each XML text becomes a real file, and each element with attributes in it becomes a set named
  // by its path, such as "root/a".
  void register_both(const std::string& common_xml, const std::string& lang_xml) {
    selecter.register_property_manager(ql::kCommonPropertyManagerId,
                                       xml_test::write_bytes(folder / "common.xml", common_xml));
    selecter.register_property_manager(ql::kLangPropertyManagerId, xml_test::write_bytes(folder / "lang.xml", lang_xml));
  }
  static std::vector<std::string> names(const std::vector<qp::Properties*>& sets) {
    std::vector<std::string> out;
    for (qp::Properties* s : sets) out.push_back(s->name());
    return out;
  }

  // Members are destroyed in reverse order, so the folder outlives the selecter whose managers
  // were registered from files in it.
  test_support::ScratchFolder folder;
  ql::PropertyManagerSelecter selecter;
  RecordingWindow window;
};

TEST_F(PropertyWndTest, WithoutTheLibraryEverythingIsInertAndLoadingIsTriedOncePerBridge) {
  register_both("<root><a x=\"1\"/></root>", "<root><a y=\"2\"/></root>");
  ql::PropertyWnd& bridge = ql::PropertyWnd::instance();
  bridge.show();
  EXPECT_FALSE(bridge.is_shown());
  // The null entry is a marker. A refused call must leave the size at 1, and the later successful
  // call must append after it, giving size 2 with the null still in front.
  std::vector<qp::Properties*> out{nullptr};
  EXPECT_FALSE(bridge.selected_properties(out));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_FALSE(bridge.is_available());

  // Appearing later is seen by a new bridge only.
  install_window();
  window.selected = {ql::common_property_manager()->find_properties("root/a")};
  // The failed attempt above is remembered by this bridge, so registering the module now changes
  // nothing until the instance is destroyed and made again.
  EXPECT_FALSE(ql::PropertyWnd::instance().is_available());
  EXPECT_TRUE(window.calls.empty());
  ql::PropertyWnd::destroy_instance();
  EXPECT_TRUE(ql::PropertyWnd::instance().is_available());
  EXPECT_TRUE(ql::PropertyWnd::instance().selected_properties(out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], nullptr);
  EXPECT_EQ(out[1]->name(), "root/a");
}

TEST_F(PropertyWndTest, ManagersReachOnlyALoadedWindow) {
  install_window();
  register_both("<root><a x=\"1\"/></root>", "<root/>");
  // Registering managers does not load the library by itself, so the common and language managers
  // leave no trace in the calls.
  EXPECT_TRUE(window.calls.empty());
  // The first call that needs the window loads it. From here on the bridge passes on managers that
  // come and go, which is why only "bugs" shows up as add_manager and remove_manager.
  ql::PropertyWnd::instance().clear_selection();
  selecter.register_property_manager("bugs", xml_test::write_bytes(folder / "bugs.xml", "<root/>"));
  selecter.unregister_property_manager("bugs");
  // Every use above shares one load, and destroying the bridge gives it back, taking the count
  // from 1 to 0.
  EXPECT_EQ(platform::module_load_count("property_wnd"), 1);
  ql::PropertyWnd::destroy_instance();
  EXPECT_EQ(platform::module_load_count("property_wnd"), 0);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"set_callback", "clear_selection", "add_manager",
                                                     "remove_manager", "set_callback(none)"}));
}

// A set and its namesake in the other manager travel together. Each expected list puts the set
// that was passed in at the front and the namesake behind it, whichever manager the first one came
// from.
TEST_F(PropertyWndTest, SelectionsCarryTheTwinCommonFirstAndShowRebuildsFirst) {
  install_window();
  register_both("<root><a x=\"1\"/><b x=\"1\"/></root>", "<root><a y=\"2\"/></root>");
  qp::Properties* common_a = ql::common_property_manager()->find_properties("root/a");
  qp::Properties* lang_a = ql::lang_property_manager()->find_properties("root/a");
  ql::PropertyWnd& bridge = ql::PropertyWnd::instance();

  bridge.select(common_a);
  EXPECT_EQ(window.last, (pw::SetList{common_a, lang_a}));
  bridge.add_to_selection(lang_a);
  EXPECT_EQ(window.last, (pw::SetList{lang_a, common_a}));
  qp::Properties* common_b = ql::common_property_manager()->find_properties("root/b");
  bridge.show_at(common_b, 7, 9);
  // "root/b" exists in the common manager only, so it goes out alone.
  EXPECT_EQ(window.last, (pw::SetList{common_b}));

  bridge.show();
  EXPECT_TRUE(bridge.is_shown());
  bridge.hide();
  EXPECT_FALSE(bridge.is_shown());
  // The recording window asks the callback for its count inside show(), so "3 sets" (a and b from
  // common, a from language) means the index was already filled when the window was told to show.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"set_callback", "select", "add_to_selection", "show_at 7,9",
                                                     "show with 3 sets", "hide"}));
}

// One id stands for a pair: a function that fills a list for a key, and one that hears
// notifications. Every getter appends to the same list, so the order of the entries shows the
// order of the calls.
TEST_F(PropertyWndTest, HandlerPairsFanOutInIdOrderUntilRemoved) {
  install_window();
  ql::PropertyWnd& bridge = ql::PropertyWnd::instance();
  std::vector<std::string> heard;
  const int first = bridge.add_handlers(
      [&](const std::string& key, std::vector<std::string>& list) { list.push_back("first " + key); },
      [&](const std::string& a, const std::string& b) { heard.push_back("first " + a + b); });
  bridge.add_handlers([&](const std::string& key, std::vector<std::string>& list) { list.push_back("second " + key); },
                      [&](const std::string& a, const std::string& b) { heard.push_back("second " + a + b); });
  // Asking for availability loads the window and hands it the callback. Without this line
  // window.callback would still be null below.
  ASSERT_TRUE(bridge.is_available());
  EXPECT_EQ(window.callback->values("k"), (std::vector<std::string>{"first k", "second k"}));
  window.callback->notify("x", "y");
  EXPECT_EQ(heard, (std::vector<std::string>{"first xy", "second xy"}));
  // The first pair is removed by its id and the second keeps working, so ids of the remaining
  // pairs stay valid.
  bridge.remove_handlers(first);
  EXPECT_EQ(window.callback->values("k"), (std::vector<std::string>{"second k"}));
}

// Drives a callback object of its own instead of the one inside the bridge, so each test decides
// when the index is built and which window hears about changes.
class PropertyWndCallbackTest : public PropertyWndTest {
 protected:
  // Gives one entry per indexed set of that name, so the size tells how often the name occurs
  // across the managers: a name held by both would give 2.
  std::vector<std::string> sets_named(const std::string& name) const {
    std::vector<std::string> found;
    for (qp::Properties* s : callback.sets()) {
      if (s->name() == name) found.push_back(s->name());
    }
    return found;
  }
  ql::PropertyWndCallback callback;
};

TEST_F(PropertyWndCallbackTest, CopyGoesToTheTargetsManagerAndKeepsLanguageSetsInTheLanguageManager) {
  // The sample has one trap for each rule: "menu_old" shares the prefix "menu" without being below
  // it, "menu2" already has its own values for a and z, and the language file holds a "menu" but
  // no "menu2".
  register_both("<root><screens><menu a=\"1\"><button b=\"2\"/></menu><menu_old c=\"3\"/>"
                "<menu2 a=\"0\" z=\"9\"/></screens></root>",
                "<root><screens><menu t=\"Hello\"/></screens></root>");
  // Managers registered earlier are read into the index here, and the calls below work on that
  // index.
  callback.rebuild();
  callback.copy_properties("root/screens/menu", "root/screens/menu2");
  qp::PropertyManager* common = ql::common_property_manager();
  qp::PropertyManager* lang = ql::lang_property_manager();
  qp::Properties* copied = common->find_properties("root/screens/menu2");
  ASSERT_NE(copied, nullptr);
  // The source value replaces the old "0", while z, which the source does not have, keeps its "9".
  // Copying merges into an existing target instead of replacing it.
  EXPECT_EQ(copied->property("a")->value(), "1");
  EXPECT_EQ(copied->property("z")->value(), "9");
  ASSERT_NE(common->find_properties("root/screens/menu2/button"), nullptr);
  EXPECT_EQ(common->find_properties("root/screens/menu2/button")->property("b")->value(), "2");
  // A child has to follow the source name with a slash. Matching on the bare prefix would have
  // turned "menu_old" into "menu2_old".
  EXPECT_EQ(common->find_properties("root/screens/menu2_old"), nullptr);
  ASSERT_NE(lang->find_properties("root/screens/menu2"), nullptr);
  EXPECT_EQ(lang->find_properties("root/screens/menu2")->property("t")->value(), "Hello");
  EXPECT_EQ(common->find_properties("root/screens/menu2")->property("t"), nullptr);
  // The new sets joined the index as the managers announced them.
  EXPECT_EQ(sets_named("root/screens/menu2/button").size(), 1u);
}

TEST_F(PropertyWndCallbackTest, WithoutATargetOutsideTheLanguageManagerOnlyLanguageSetsAreCopied) {
  register_both("<root><menu a=\"1\"/></root>", "<root><menu t=\"x\"/></root>");
  callback.rebuild();
  // Neither manager has "root/other", so no target shows where the common set should go and it is
  // skipped. The language copy needs no such target, as it always stays in the language manager.
  callback.copy_properties("root/menu", "root/other");
  EXPECT_EQ(ql::common_property_manager()->find_properties("root/other"), nullptr);
  EXPECT_NE(ql::lang_property_manager()->find_properties("root/other"), nullptr);
}

TEST_F(PropertyWndCallbackTest, RemovingANameHeldTwiceLeavesItNowhere) {
  install_window();
  register_both("<root><a x=\"1\"/><b x=\"1\"/></root>", "<root><a y=\"2\"/></root>");
  ASSERT_TRUE(ql::PropertyWnd::instance().is_available());
  callback.set_window(&window);
  callback.rebuild();
  EXPECT_EQ(callback.properties_count(), 3);
  // The name is removed from both managers in one call: two of the three sets go and only "root/b"
  // is left.
  callback.remove_properties("root/a");
  EXPECT_TRUE(sets_named("root/a").empty());
  EXPECT_EQ(callback.properties_count(), 1);
  EXPECT_EQ(ql::common_property_manager()->find_properties("root/a"), nullptr);
  EXPECT_EQ(ql::lang_property_manager()->find_properties("root/a"), nullptr);
  // The window hears one removal for each manager that held the name.
  EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "removed root/a"), 2);
  EXPECT_THROW(
      {
        try {
          // One set is left, so 0 is the only valid index. The inner catch checks the exact text
          // and throws again so that EXPECT_THROW still sees the exception.
          callback.properties_at(1);
        } catch (const std::out_of_range& e) {
          EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
          throw;
        }
      },
      std::out_of_range);
  EXPECT_THROW(callback.properties_at(-1), std::out_of_range);
  callback.set_window(nullptr);
}

TEST_F(PropertyWndCallbackTest, HoldersAreCountedAndAHolderWithoutASetGoesUnnoticed) {
  register_both("<root><a x=\"1\"/></root>", "<root/>");
  qp::PropertyManager* common = ql::common_property_manager();
  qp::Properties* a = common->find_properties("root/a");
  // This holder exists before the callback builds its index, so rebuild has to pick up holders
  // already present and not only those announced later.
  auto early = std::make_unique<qp::PropertyHolder>(common, "root/a");
  callback.set_window(&window);
  callback.rebuild();
  EXPECT_TRUE(callback.has_holders(a));
  {
    qp::PropertyHolder second(common, "root/a");
    // The second holder is counted as it appears and dropped as its scope ends: 1, 2, then 1
    // again.
    EXPECT_EQ(callback.holder_counts().at(a), 2);
  }
  EXPECT_EQ(callback.holder_counts().at(a), 1);
  common->property_changed(a->property("x"));
  // The set goes away while the early holder is still alive, which leaves a holder without a set.
  common->remove_properties("root/a");
  window.calls.clear();
  // The counts are copied before the holder dies. Its removal must neither change them nor reach
  // the window, because there is no set left to charge it to.
  const auto counts = callback.holder_counts();
  early.reset();
  EXPECT_EQ(callback.holder_counts(), counts);
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(callback.values("any").empty());
  callback.set_window(nullptr);
}

}  // namespace
