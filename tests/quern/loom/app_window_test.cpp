// The application's main window: its remembered position per screen shape, the fit into the
// work area, the window procedure in front of the framework's with its developer keys, and
// files dropped on the window reaching receivers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/drop.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"
#include "platform/window/window_system.h"
#include "q/file.h"
#include "q/resources/group_resource_manager.h"
#include "quern/loom/loom_app_fixture.h"
#include "quern/quern_test_support.h"
#include "src/quern/loom/app_resources.h"
#include "src/quern/loom/drop_target.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/property_wnd.h"
#include "src/quern/loom/window_position.h"
#include "tests/quern/loom/properties/recording_window.h"
#include "win32/errors.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/registry.h"

namespace app_test {
namespace {

namespace ql = quern::loom;
namespace sc = platform::window::scancode;

// The pointer lives in a function-local static and is handed out by reference, so SetUp() and
// TearDown() assign through the call. It is null whenever no test of this fixture is running.
test_support::RecordingWindow*& property_window() {
  static test_support::RecordingWindow* window = nullptr;
  return window;
}
// A plain function without arguments, because the module registry is given its address. It looks
// the pointer up at call time, so one export serves whichever recorder the running test has set.
quern::prop_wnd::PropertyWndInterface* property_window_entry() { return property_window(); }

// A screen system that logs the window messages handed to it.
class MessageScreens : public RecordingScreenSystem {
 public:
  using RecordingScreenSystem::RecordingScreenSystem;
  // The line leaves out lparam. WM_KEYDOWN for 'Q' becomes "screens message 0x0100 81", 81 being
  // the character code of Q, and the tests compare that text exactly.
  void on_window_message(int message, int wparam, int lparam) override {
    char line[64];
    std::snprintf(line, sizeof line, "screens message 0x%04X %d", message, wparam);
    calls().push_back(line);
  }
};

// The application under test. Its overrides write into the same calls() list as MessageScreens, so
// a test sees in one sequence who was asked and who received a message.
class WindowApp : public OrderApp {
 public:
  // Repeated calls return the first object, so the logging screen system stays the same one when
  // the framework asks again. This class never deletes it.
  quern::loom::ScreenSystem* create_screen_system() override {
    if (!screens) screens = new MessageScreens("M", &manager());
    return screens;
  }
  // The question is logged before the answer is given, so a refused close still leaves a trace.
  bool can_close() override {
    calls().push_back("app can_close");
    return closable;
  }
  // The base implementation is not called: a close that gets this far is recorded and the
  // framework's own handling of the request does not run.
  void CloseRequested() override { calls().push_back("app CloseRequested"); }
  // Gives the tests a value to compare with the procedure found on the window after shut-down.
  static WNDPROC framework_procedure() { return &WindowProc; }
  double speed() const { return mUpdateMultiplier; }

  MessageScreens* screens = nullptr;
  bool closable = true;
};

// Notes the window procedure in place when the widgets go (after the App put its own back).
class ProcedureWitness : public Loom::Widget {
 public:
  // The variable behind seen has to outlive the widget, since the destructor writes through it.
  ProcedureWitness(HWND hwnd, WNDPROC* seen) : hwnd_(hwnd), seen_(seen) {}
  // The window is asked during destruction, so the handle must still be valid when the widget
  // manager deletes its widgets.
  ~ProcedureWitness() override { *seen_ = reinterpret_cast<WNDPROC>(GetWindowLongW(hwnd_, GWL_WNDPROC)); }

 private:
  HWND hwnd_;
  WNDPROC* seen_;
};

// Gives each test an in-memory registry and a recording property window. The application itself
// starts only when the test calls start(), so settings and stored positions can be prepared first.
class AppWindowTest : public LoomAppTest {
 protected:
  void SetUp() override {
    LoomAppTest::SetUp();
    // Positions stored by the tests go to memory instead of the file-backed store, which
    // TearDown() selects again.
    platform::registry::use_memory_store();
    // A property window left by an earlier test would bring its shown or hidden state along;
    // without it, the next instance() call begins anew.
    ql::PropertyWnd::destroy_instance();
    // The export hands out this pointer, so it is set before the module is registered. It points
    // at a member of the fixture and must not be used after the test.
    property_window() = &window_;
    platform::register_module("property_wnd", {platform::module_export("property_wnd_interface", &property_window_entry)});
  }
  void TearDown() override {
    // The application goes first: with saving switched on, its shut-down still consults the
    // property window and writes the position to the registry, so both must be in place until
    // then.
    app_.reset();
    ql::PropertyWnd::destroy_instance();
    platform::unregister_module("property_wnd");
    property_window() = nullptr;
    // The configuration outlives the test, so an option left on would make later tests restore and
    // save positions.
    config().set_bool("app/@save_window_pos", false);
    LoomAppTest::TearDown();
    platform::registry::use_file_store(platform::registry::default_directory());
  }

  // The value is set before the defaults are applied, because defaults fill only missing keys and
  // so leave it alone. Writing the file as well lets an application started afterwards load the
  // same setting.
  void configure(const char* key, bool on) {
    config().set_bool(key, on);
    config().apply_defaults();
    write_config_file();
  }
  // The language file is named before SetUpApp() runs. The returned reference, like hwnd(), is
  // valid only until app_ is reset.
  WindowApp& start() {
    app_ = std::make_unique<WindowApp>();
    app_->set_language_property_file("xml/lang.xml");
    app_->SetUpApp();
    // Keys go to the focused window.
    SetFocus(hwnd());
    return *app_;
  }
  HWND hwnd() const { return app_->GetMainWindow(); }

  // Translates and dispatches what the display's input made.
  void pump() {
    MSG msg;
    // PeekMessageW returns false on an empty queue where GetMessageW would wait, so the loop ends
    // once everything pending is handled. The null window takes messages for any window of the
    // thread.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Pumping after each event means that the window procedure has dealt with one key change before
  // the next is made.
  void key(uint32_t scancode, bool down) {
    platform::window::headless::push(platform::window::us_key(hwnd(), down, scancode));
    pump();
  }
  void tap(uint32_t scancode) {
    key(scancode, true);
    key(scancode, false);
  }
  // Ctrl goes down before the key and up after it, so both the press and the release of the key
  // happen while Ctrl is held.
  void ctrl_tap(uint32_t scancode) {
    key(sc::LCtrl, true);
    tap(scancode);
    key(sc::LCtrl, false);
  }

  // A missing key yields "(none)", which no saved position can look like, so tests can tell "not
  // saved" from an empty text.
  static std::string stored_position(const std::string& key) {
    char text[255] = {};
    // In and out: the call is given the buffer's size in bytes and writes back the length of the
    // value.
    LONG size = sizeof text;
    if (RegQueryValueA(HKEY_CURRENT_USER, key.c_str(), text, &size) != ERROR_SUCCESS) return "(none)";
    return text;
  }
  // ASSERT_EQ needs a function returning void and leaves only this helper. A failure marks the
  // test as failed, but the caller carries on.
  static void store_position(const std::string& key, const std::string& text) {
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, key.c_str(), REG_SZ, text.c_str(), static_cast<DWORD>(text.size())),
              ERROR_SUCCESS);
  }
  RECT window_rect() const {
    RECT r = {};
    GetWindowRect(hwnd(), &r);
    return r;
  }

  // Declared before app_ and so destroyed after it: the application may still call the recorder
  // while it shuts down.
  test_support::RecordingWindow window_;
  std::unique_ptr<WindowApp> app_;
};

// Written out in full instead of taken from window_position_key(), so a change of the storage
// place, which would lose remembered positions, fails a test.
constexpr char kKey3x4[] = "Software\\Stonebrook\\CommonParam\\AppPos\\3x4";
constexpr char kKeyWide[] = "Software\\Stonebrook\\CommonParam\\AppPos\\widescreen";

// Saving accepts a left edge above minus the window's width and below 5000, and a top edge above
// minus its height and below 2500. With a width of 640, -639 leaves one column on the screen side
// of zero and is saved, while -640 leaves none and is not.
TEST_F(AppWindowTest, ThePositionIsSavedOnlyInRangeAndPerScreenShape) {
  WindowApp& app = start();
  EXPECT_EQ(ql::window_position_key(), kKey3x4);
  struct Case {
    int left, top, width, height;
    const char* stored;
  };
  for (const Case& c : {Case{4999, 0, 640, 480, "4999; 0"}, Case{5000, 0, 640, 480, "(none)"},
                        Case{0, 2499, 640, 480, "0; 2499"}, Case{0, 2500, 640, 480, "(none)"},
                        Case{-640, 10, 640, 480, "(none)"}, Case{-639, 10, 640, 480, "-639; 10"},
                        Case{10, -480, 640, 480, "(none)"}, Case{120, 80, 640, 480, "120; 80"}}) {
    // Without this, a refused save would show the text of the case before instead of "(none)".
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey3x4);
    MoveWindow(hwnd(), c.left, c.top, c.width, c.height, TRUE);
    ql::save_window_position(hwnd());
    EXPECT_EQ(stored_position(kKey3x4), c.stored) << c.left << ", " << c.top;
  }

  // 800 by 600 is 4:3 as well; 1024 by 600 is not, and keeps a place of its own.
  app.mWidth = 800;
  app.mHeight = 600;
  // The shape comes from the application's mWidth and mHeight, not from the window, which is still
  // 640 by 480. Here 800 times 3 and 600 times 4 are both 2400.
  EXPECT_EQ(ql::window_position_key(), kKey3x4);
  app.mWidth = 1024;
  // 1024 times 3 is 3072, against 2400 for 600 times 4, so the wide key is chosen.
  EXPECT_EQ(ql::window_position_key(), kKeyWide);
  MoveWindow(hwnd(), 30, 40, 640, 480, TRUE);
  ql::save_window_position(hwnd());
  EXPECT_EQ(stored_position(kKeyWide), "30; 40");
  // "120; 80" is what the last case of the table left under the other key; the wide save has not
  // touched it.
  EXPECT_EQ(stored_position(kKey3x4), "120; 80");
  // Moved away from both stored places, so the positions checked next can only come from
  // restoring.
  MoveWindow(hwnd(), 0, 0, 640, 480, TRUE);
  ql::restore_window_position(hwnd());
  EXPECT_EQ(window_rect().left, 30);
  app.mWidth = 640;
  app.mHeight = 480;
  // Back at 640 by 480 the 3x4 key is read again, and the wide position stays out of it.
  ql::restore_window_position(hwnd());
  EXPECT_EQ(window_rect().left, 120);
  EXPECT_EQ(window_rect().top, 80);
}

// Restoring applies the same limits as saving, so a stored text from elsewhere cannot put the
// window out of range. A text that fails in one number changes neither coordinate.
TEST_F(AppWindowTest, AStoredPositionIsRestoredOnlyWhenItReadsAndIsInRange) {
  start();
  struct Case {
    const char* stored;
    int left, top;  // where the window ends up; it starts at (1, 2)
  };
  // A blank before the semicolon and a comma in its place both read. "12" has no second number and
  // "abc" no first, so they count as nothing stored.
  for (const Case& c : {Case{"120; 80", 120, 80}, Case{"7 ;9", 7, 9}, Case{"12,34", 12, 34},
                        Case{"5000; 10", 1, 2}, Case{"4999; 2499", 4999, 2499}, Case{"10; 2500", 1, 2},
                        Case{"-640; 10", 1, 2}, Case{"-639; 10", -639, 10}, Case{"10; -480", 1, 2},
                        Case{"abc", 1, 2}, Case{"12", 1, 2}, Case{"", 1, 2}}) {
    // The size is set too, because the lower limits depend on it: "-639; 10" is in range only for
    // a window at least 640 wide.
    MoveWindow(hwnd(), 1, 2, 640, 480, TRUE);
    store_position(kKey3x4, c.stored);
    ql::restore_window_position(hwnd());
    EXPECT_EQ(window_rect().left, c.left) << c.stored;
    EXPECT_EQ(window_rect().top, c.top) << c.stored;
    // Only the place is stored, so restoring must not resize the window.
    EXPECT_EQ(window_rect().right - window_rect().left, 640) << c.stored;
  }
  // Nothing stored: nothing moves.
  RegDeleteKeyA(HKEY_CURRENT_USER, kKey3x4);
  MoveWindow(hwnd(), 1, 2, 640, 480, TRUE);
  ql::restore_window_position(hwnd());
  EXPECT_EQ(window_rect().left, 1);
}

TEST_F(AppWindowTest, FittingKeepsTheClientProportionsAndCentresInTheWorkArea) {
  // Narrowed to 1024 by 771 first, then limited by height to 977 by 738.
  const RECT fitted = ql::fitted_window_rect({0, 30, 1024, 768}, {0, 0, 1200, 900}, {0, 0, 1194, 870});
  // The frame takes 6 by 30 (1200 - 1194, 900 - 870). At width 1024 the client is 1018 wide and
  // 1018 * 870 / 1194 = 741 high, so the window is 771, more than the 738 available. At height 738
  // the client is 708 high and 708 * 1194 / 870 = 971 wide, so the window is 977. Left is (1024 -
  // 977) / 2 = 23.
  EXPECT_EQ(fitted.left, 23);
  EXPECT_EQ(fitted.top, 30);
  EXPECT_EQ(fitted.right - fitted.left, 977);
  EXPECT_EQ(fitted.bottom - fitted.top, 738);
  // A window that fits is only centred (halves truncated).
  const RECT centred = ql::fitted_window_rect({0, 30, 1024, 768}, {500, 500, 647, 700}, {0, 0, 141, 170});
  // (1024 - 147) / 2 gives 438, and 30 + (738 - 200) / 2 gives 299: the work area's own top is
  // added after halving. The window's former place at (500, 500) plays no part.
  EXPECT_EQ(centred.left, 438);
  EXPECT_EQ(centred.top, 299);
  EXPECT_EQ(centred.right - centred.left, 147);
  // A client area without size has no proportions to keep: the window is only clamped.
  const RECT empty = ql::fitted_window_rect({0, 0, 1024, 738}, {0, 0, 2000, 1000}, {0, 0, 0, 0});
  // 2000 by 1000 is cut to 1024 by 738, each side on its own.
  EXPECT_EQ(empty.right - empty.left, 1024);
  EXPECT_EQ(empty.bottom - empty.top, 738);

  // On the display's work area (0, 0)-(1024, 738), the main window made too big.
  start();
  // Larger than the work area in both directions, so the fit has to shrink it and not merely move
  // it.
  SetWindowPos(hwnd(), nullptr, 300, 300, 1600, 1200, SWP_NOZORDER);
  RECT before_client;
  // Taken before the fit, as the proportions to compare with are gone afterwards.
  GetClientRect(hwnd(), &before_client);
  ql::fit_and_center_window();
  const RECT r = window_rect();
  RECT client;
  GetClientRect(hwnd(), &client);
  // At the full width of 1024 this shape would need more than 738 in height, so the height is the
  // limit. The window then fills the work area from top to bottom and is centred sideways.
  EXPECT_EQ(r.bottom - r.top, 738);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, (1024 - (r.right - r.left)) / 2);
  // The client area keeps its shape to within the truncation.
  EXPECT_NEAR(double(client.right) / client.bottom, double(before_client.right) / before_client.bottom, 0.01);
}

TEST_F(AppWindowTest, TheNewWindowIsFittedOrPutWhereItWasWhileThePropertyWindowShows) {
  // Stored before the start, so the centred window below shows that the position was there and was
  // ignored.
  store_position(kKey3x4, "120; 80");
  WindowApp& app = start();
  // Not remembered: centred in the work area.
  const RECT centred = window_rect();
  EXPECT_EQ(centred.left, (1024 - (centred.right - centred.left)) / 2);
  EXPECT_EQ(centred.top, (738 - (centred.bottom - centred.top)) / 2);
  // Creating the window again with the option off still ignores the stored position.
  app.CreateAppWindow();
  EXPECT_EQ(window_rect().left, centred.left);

  // Remembered while the property window shows: restored on creation, saved before a mode
  // switch and at shut-down.
  configure("app/@save_window_pos", true);
  app.CreateAppWindow();
  // The option alone is not enough: while the property window is hidden, the new window is centred
  // as before.
  EXPECT_EQ(window_rect().left, centred.left);
  ql::PropertyWnd::instance().show();
  app.CreateAppWindow();
  // Now both conditions hold, and the position stored at the top of the test is used.
  EXPECT_EQ(window_rect().left, 120);
  EXPECT_EQ(window_rect().top, 80);
  MoveWindow(hwnd(), 200, 100, 640, 480, TRUE);
  app.SwitchScreenMode(true, true, false);
  // The text holds the place from before the switch, so the save ran ahead of anything the switch
  // does to the window.
  EXPECT_EQ(stored_position(kKey3x4), "200; 100");
  // A place different from the last saved one, so that the shut-down's save can be told from the
  // mode switch's.
  MoveWindow(hwnd(), 210, 110, 640, 480, TRUE);
  app_.reset();
  EXPECT_EQ(stored_position(kKey3x4), "210; 110");
}

TEST_F(AppWindowTest, TheProcedureStandsInFrontOfTheFrameworksUntilShutDown) {
  WindowApp& app = start();
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(hwnd(), GWL_WNDPROC)), &ql::App::window_procedure);
  // Made again: the first chain stays, so messages still reach the framework.
  app.CreateAppWindow();
  // If the second installation took the procedure it found as the one to pass messages on to, it
  // would find itself and call itself without end.
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(hwnd(), GWL_WNDPROC)), &ql::App::window_procedure);
  calls().clear();
  SendMessageW(hwnd(), WM_KEYDOWN, 'Q', 0);
  // Exactly one line: the message goes through the chain once, even after the window was set up
  // twice.
  EXPECT_EQ(order_log(), (std::vector<std::string>{"screens message 0x0100 81"}));

  // A refused close goes nowhere; a forced one always passes.
  app.closable = false;
  calls().clear();
  EXPECT_EQ(SendMessageW(hwnd(), WM_CLOSE, 0, 0), 0);
  // Pending messages are handled before the log is read, so a close that had been put off to the
  // queue would show up here.
  app.HandleQueuedMessages(false);
  EXPECT_EQ(order_log(), (std::vector<std::string>{"app can_close"}));
  calls().clear();
  // A wparam of 1 marks the forced close. can_close() is not asked, although closable is still
  // false, and the message goes on to the screens after the request.
  SendMessageW(hwnd(), WM_CLOSE, 1, 0);
  EXPECT_EQ(order_log(), (std::vector<std::string>{"app CloseRequested", "screens message 0x0010 1"}));

  WNDPROC seen = nullptr;
  // The manager owns the widget and deletes it during the application's shut-down, which is when
  // the procedure is noted. After the reset the app reference is dead, and only seen is read.
  app.manager().AddWidget(new ProcedureWitness(hwnd(), &seen));
  app_.reset();
  EXPECT_EQ(seen, WindowApp::framework_procedure());
}

TEST_F(AppWindowTest, MessagesOutsideTheChainGoToTheDefaultProcedure) {
  WindowApp& app = start();
  // A window without the application in its user data.
  const LONG_PTR owner = GetWindowLongW(hwnd(), GWL_USERDATA);
  // The procedure finds its application through the window's user data. The old value is kept and
  // put back straight after the message, since later messages and the shut-down need it.
  SetWindowLongW(hwnd(), GWL_USERDATA, 0);
  calls().clear();
  SendMessageW(hwnd(), WM_KEYDOWN, 'Q', 0);
  SetWindowLongW(hwnd(), GWL_USERDATA, owner);
  // Not even the logging screens heard of the key, so the message bypassed the framework too.
  EXPECT_TRUE(order_log().empty());
  // The window procedure called directly for the application's window, framework and all.
  calls().clear();
  ql::App::window_procedure(hwnd(), WM_KEYDOWN, 'Q', 0);
  EXPECT_EQ(order_log(), (std::vector<std::string>{"screens message 0x0100 81"}));
  (void)app;
}

TEST_F(AppWindowTest, DeveloperKeysActAfterTheFrameworkAndOnlyWithCtrl) {
  WindowApp& app = start();
  // Without Ctrl nothing happens.
  // In the run's folder for its own files, which the set-up named.
  const std::string profile = quern_test::linux_path(quern::output_path("profile.log"));
  // A file left from an earlier run would make the check for its absence fail.
  std::filesystem::remove(profile);
  // main_log_text_of() runs the function and returns what the main log received meanwhile, so only
  // these key presses are looked at.
  std::string log = quern_test::main_log_text_of([&] {
    for (uint32_t k : {sc::letter('P'), sc::letter('R'), sc::letter('M'), sc::letter('G'), sc::letter('H'),
                       sc::KpPlus, sc::KpMinus})
      tap(k);
  });
  EXPECT_EQ(app.speed(), 1.0);
  EXPECT_FALSE(std::filesystem::exists(profile));
  EXPECT_EQ(log.find("resources memory"), std::string::npos) << log;

  // Each press doubles the update multiplier: 1, 2, 4, 8. One press of minus halves it to 4.
  for (int i = 0; i < 3; ++i) ctrl_tap(sc::KpPlus);
  EXPECT_EQ(app.speed(), 8.0);
  ctrl_tap(sc::KpMinus);
  EXPECT_EQ(app.speed(), 4.0);

  log = quern_test::main_log_text_of([&] { ctrl_tap(sc::letter('P')); });
  EXPECT_TRUE(std::filesystem::exists(profile));
  EXPECT_NE(log.find("profile.log updated"), std::string::npos) << log;

  log = quern_test::main_log_text_of([&] { ctrl_tap(sc::letter('M')); });
  // Asked for after the key press; the figures agree with the logged ones because nothing is
  // loaded or freed in between.
  const auto [total, used] = ql::resource_manager()->memory_usage();
  EXPECT_NE(log.find("Total resources memory: " + std::to_string(total) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Using resources memory: " + std::to_string(used) + "\n"), std::string::npos) << log;
  EXPECT_LT(log.find("Total resources memory: "), log.find("Using resources memory: "));

  // The editor is off by configuration: Ctrl+H does nothing, though the App owns one.
  ctrl_tap(sc::letter('H'));
  EXPECT_FALSE(ql::is_visual_edit_mode());
  // Reload and group statistics run on the grouped manager.
  ctrl_tap(sc::letter('R'));
  // Only that something is logged is checked, as the text of the statistics depends on the groups
  // loaded.
  EXPECT_FALSE(quern_test::main_log_text_of([&] { ctrl_tap(sc::letter('G')); }).empty());
}

TEST_F(AppWindowTest, CtrlHEntersAndLeavesThePublishedEditor) {
  configure("app/@use_visual_property_holders", true);
  start();
  // The same key had no effect in the previous test, where the option kept its default of false.
  // Here it is set before the application starts, and each press flips the mode.
  ctrl_tap(sc::letter('H'));
  EXPECT_TRUE(ql::is_visual_edit_mode());
  ctrl_tap(sc::letter('H'));
  EXPECT_FALSE(ql::is_visual_edit_mode());
}

TEST_F(AppWindowTest, F9ShowsThePropertyWindowInAWindowAndHidingSavesTheManagers) {
  configure("app/@save_window_pos", true);
  WindowApp& app = start();
  store_position(kKey3x4, "120; 80");
  // The first argument asks for a window or, as here, for full screen, the state from which F9 has
  // to come back.
  app.SwitchScreenMode(false, true, false);
  ASSERT_FALSE(app.mWindowed);
  // Full screen: nothing was saved for the switch.
  EXPECT_EQ(stored_position(kKey3x4), "120; 80");

  // F9, counted from F1 because the function keys' scancodes follow one another. Unlike the
  // developer keys it needs no Ctrl.
  tap(sc::F1 + 8);
  EXPECT_TRUE(app.mWindowed);
  EXPECT_TRUE(ql::PropertyWnd::instance().is_shown());
  // Returning to a window while the property window shows also restores the remembered place,
  // stored before the switch to full screen.
  EXPECT_EQ(window_rect().left, 120);
  EXPECT_EQ(window_rect().top, 80);
  ASSERT_FALSE(window_.calls.empty());
  // rfind with position 0 asks whether the text starts with "show"; whatever the recorder adds
  // after the word is left open.
  EXPECT_EQ(window_.calls.back().rfind("show", 0), 0u);

  // Hidden: the place is saved, the window fitted and centred, both managers saved.
  MoveWindow(hwnd(), 150, 90, 640, 480, TRUE);
  // Both managers are marked as changed, so that the cleared flags below prove that hiding saved
  // them.
  ql::common_property_manager()->set_modified();
  ql::lang_property_manager()->set_modified();
  tap(sc::F1 + 8);
  EXPECT_FALSE(ql::PropertyWnd::instance().is_shown());
  EXPECT_EQ(window_.calls.back(), "hide");
  // The stored text is the place before centring, so the save has to come before the fit; the
  // other way round it would hold the centred position.
  EXPECT_EQ(stored_position(kKey3x4), "150; 90");
  const RECT r = window_rect();
  EXPECT_EQ(r.left, (1024 - (r.right - r.left)) / 2);
  EXPECT_FALSE(ql::common_property_manager()->is_modified());
  EXPECT_FALSE(ql::lang_property_manager()->is_modified());
  EXPECT_TRUE(std::filesystem::exists("xml/properties.xml"));
  EXPECT_TRUE(std::filesystem::exists("xml/lang.xml"));
}

// A receiver that writes what it is told as text lines ("B enter 60,60 [/a.png]").
class Receiver : public ql::DropReceiver {
 public:
  // The log is borrowed and shared by the receivers of a test, which puts their lines in one
  // sequence. It has to outlive them.
  Receiver(std::string name, RECT area, std::vector<std::string>* log, bool accepts = true)
      : name_(std::move(name)), area_(area), log_(log), accepts_(accepts) {}
  quern::math::Point2<int> position() override { return {area_.left, area_.top}; }
  // Right and bottom are exclusive: {50, 50, 150, 150} stands for a size of 100 by 100 at (50,
  // 50).
  quern::math::Dimensions2<int> size() override { return {area_.right - area_.left, area_.bottom - area_.top}; }
  void on_drag_enter(const ql::DropPoint& p, const ql::DropFiles& files) override { add("enter", p, &files); }
  void on_drag_over(const ql::DropPoint& p) override { add("over", p, nullptr); }
  void on_drag_leave() override { log_->push_back(name_ + " leave"); }
  void on_drop(const ql::DropPoint& p, const ql::DropFiles& files) override { add("drop", p, &files); }
  bool accepts_drop() override { return accepts_; }

 private:
  // A null files pointer leaves the list off the line, as for a move, which is told no files.
  void add(const char* what, const ql::DropPoint& p, const ql::DropFiles* files) {
    std::string line = name_ + " " + what + " " + std::to_string(p.x) + "," + std::to_string(p.y);
    if (files)
      for (const std::string& f : *files) line += " [" + f + "]";
    log_->push_back(line);
  }

  std::string name_;
  RECT area_;
  std::vector<std::string>* log_;
  bool accepts_;
};

using Lines = std::vector<std::string>;

class DropTest : public AppWindowTest {
 protected:
  void TearDown() override {
    // The facility is released while the application and its window still exist; the base class
    // destroys them next. A test that never enabled it may pass here too.
    ql::release_file_drop();
    AppWindowTest::TearDown();
  }
  // A drag of files over the window (client points), dropped at the last point or left.
  bool drag(const std::vector<std::string>& files, const std::vector<POINT>& points, bool drop = true) {
    IDataObject* data = platform::ole::create_file_data(files);
    // The result says whether the window had a drop target, not whether a receiver took the files:
    // it is also true for a drag that misses every receiver.
    const bool taken = platform::ole::drag(hwnd(), data, points, drop);
    // The drag has finished when the call returns, so the creator's reference can be given up
    // here.
    data->Release();
    return taken;
  }
  Lines log;
};

TEST_F(DropTest, TheLaterOfTwoOverlappingReceiversFollowsTheDrag) {
  start();
  ql::enable_file_drop();
  ql::DropManager* manager = ql::drop_manager();
  ASSERT_NE(manager, nullptr);
  ql::enable_file_drop();
  // Enabling twice keeps the same manager, so receivers already added would not be lost.
  EXPECT_EQ(ql::drop_manager(), manager);
  EXPECT_FALSE(manager->registered());
  // -1 stands for "not tried yet". The window is registered with the first receiver, not when the
  // facility is enabled.
  EXPECT_EQ(manager->registration_result(), -1);
  EXPECT_EQ(platform::ole::registered_target(hwnd()), nullptr);

  Receiver a("A", {0, 0, 100, 100}, &log), b("B", {50, 50, 150, 150}, &log);
  manager->add_receiver(&a);
  manager->add_receiver(&b);
  EXPECT_TRUE(manager->registered());
  EXPECT_EQ(manager->registration_result(), S_OK);
  EXPECT_TRUE(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  IDropTarget* target = platform::ole::registered_target(hwnd());
  ASSERT_NE(target, nullptr);
  void* asked = nullptr;
  EXPECT_EQ(target->QueryInterface(IID_IDropTarget, &asked), S_OK);
  EXPECT_EQ(asked, target);
  // A refused query must also set the caller's pointer to null, which the next check relies on
  // seeing: asked still holds the target from the query before.
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);

  // Names are read whole, however long.
  const std::string long_name = "/pictures/" + std::string(400, 'p') + ".png";
  // (60, 60) lies in both areas and goes to B, added later. (20, 20) lies only in A, so B is told
  // to leave before A is entered. The drop comes at the last point, (30, 30).
  EXPECT_TRUE(drag({"/a.png", long_name}, {{60, 60}, {70, 70}, {20, 20}, {30, 30}}));
  const std::string files = " [/a.png] [" + long_name + "]";
  EXPECT_EQ(log, (Lines{"B enter 60,60" + files, "B over 70,70", "B leave", "A enter 20,20" + files, "A over 30,30",
                        "A drop 30,30" + files}));
  EXPECT_EQ(manager->current_receiver(), nullptr);
  EXPECT_FALSE(manager->dragging());

  // Left: the receiver hears of it, the drag is over.
  log.clear();
  EXPECT_TRUE(drag({"/a.png"}, {{60, 60}}, false));
  EXPECT_EQ(log, (Lines{"B enter 60,60 [/a.png]", "B leave"}));
  // Off every receiver: nobody hears of it.
  log.clear();
  EXPECT_TRUE(drag({"/a.png"}, {{300, 300}, {310, 310}}));
  EXPECT_TRUE(log.empty());
  // Not a file list: nobody hears of it either.
  IDataObject* text = platform::ole::create_text_data("words");
  EXPECT_TRUE(platform::ole::drag(hwnd(), text, {{60, 60}, {70, 70}, {20, 20}}, true));
  text->Release();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(manager->dragging());

  // Files the display drops on the shown window arrive the same way.
  ShowWindow(hwnd(), SW_SHOWNORMAL);
  // (10, 20) lies in A alone. The display's drop has no movement before it, so the receiver gets
  // an enter and a drop without an over, once the queued message is pumped.
  ASSERT_TRUE(platform::window::synthesize_file_drop(hwnd(), 10, 20, "/desk/c.txt"));
  pump();
  EXPECT_EQ(log, (Lines{"A enter 10,20 [/desk/c.txt]", "A drop 10,20 [/desk/c.txt]"}));
}

TEST_F(DropTest, ARefusingReceiverNeverFollowsButStillGetsTheDrop) {
  start();
  ql::enable_file_drop();
  Receiver a("A", {0, 0, 100, 100}, &log), b("B", {50, 50, 150, 150}, &log, false);
  ql::drop_manager()->add_receiver(&a);
  ql::drop_manager()->add_receiver(&b);
  EXPECT_TRUE(drag({"/a.png"}, {{60, 60}, {70, 70}}));
  // Following asks accepts_drop() and passes over B, though B was added later. The drop goes by
  // position alone and finds B at (70, 70), so A gets neither a drop nor a leave.
  EXPECT_EQ(log, (Lines{"A enter 60,60 [/a.png]", "A over 70,70", "B drop 70,70 [/a.png]"}));
}

TEST_F(DropTest, RemovingTheFollowingReceiverMidDragClearsIt) {
  start();
  ql::enable_file_drop();
  ql::DropManager& manager = *ql::drop_manager();
  Receiver a("A", {0, 0, 100, 100}, &log), b("B", {200, 200, 300, 300}, &log);
  manager.add_receiver(&a);
  manager.add_receiver(&b);
  // The target is called directly because a whole simulated drag would leave no moment to remove a
  // receiver in the middle.
  IDropTarget* target = platform::ole::registered_target(hwnd());
  ASSERT_NE(target, nullptr);
  IDataObject* data = platform::ole::create_file_data({"/a.png"});
  POINT at = {20, 20};
  // The target takes screen points and the receivers get client points, so the log shows 20,20
  // again.
  ClientToScreen(hwnd(), &at);
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(data, MK_LBUTTON, POINTL{at.x, at.y}, &effect);
  EXPECT_EQ(manager.current_receiver(), &a);
  EXPECT_TRUE(manager.dragging());
  // Removal clears the current receiver without telling it to leave: the expected log ends with
  // the enter.
  manager.remove_receiver(&a);
  EXPECT_EQ(manager.current_receiver(), nullptr);
  // The point is now outside every remaining area, as B begins at (200, 200). The calls must cope
  // with there being no receiver.
  target->DragOver(MK_LBUTTON, POINTL{at.x, at.y}, &effect);
  target->Drop(data, 0, POINTL{at.x, at.y}, &effect);
  data->Release();
  EXPECT_EQ(log, (Lines{"A enter 20,20 [/a.png]"}));
  // B still holds the registration.
  EXPECT_TRUE(manager.registered());
  EXPECT_EQ(platform::ole::registered_target(hwnd()), target);
}

TEST_F(DropTest, TheLastRemovalRevokesOnlyWhatWasRegistered) {
  start();
  ql::enable_file_drop();
  ql::DropManager& manager = *ql::drop_manager();
  Receiver a("A", {0, 0, 100, 100}, &log);
  manager.add_receiver(&a);
  manager.remove_receiver(&a);
  EXPECT_FALSE(manager.registered());
  EXPECT_EQ(platform::ole::registered_target(hwnd()), nullptr);
  EXPECT_FALSE(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  // Another target holds the window: the registration fails, files still come as WM_DROPFILES,
  // and the other target stays when the last receiver goes.
  struct Other : IDropTarget {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The object lives on the stack, so the reference counts are constant and nothing is ever
    // deleted.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  } other;
  ASSERT_EQ(RegisterDragDrop(hwnd(), &other), S_OK);
  manager.add_receiver(&a);
  // registered() says that the manager serves the window, even though the system refused its
  // target. The refusal itself shows only in registration_result().
  EXPECT_TRUE(manager.registered());
  EXPECT_EQ(manager.registration_result(), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_TRUE(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // RevokeDragDrop names just the window, so the manager must skip it when its own registration
  // failed, or it would remove the other target.
  manager.remove_receiver(&a);
  EXPECT_FALSE(manager.registered());
  EXPECT_EQ(platform::ole::registered_target(hwnd()), &other);
  // Success confirms that the other target was still registered, and takes it off before the
  // object goes out of scope.
  EXPECT_EQ(RevokeDragDrop(hwnd()), S_OK);
}

TEST_F(DropTest, ReleasingTheFacilityLeavesNoTargetBehind) {
  start();
  ql::release_file_drop();  // never enabled: nothing happens
  ql::enable_file_drop();
  Receiver a("A", {0, 0, 100, 100}, &log);
  ql::drop_manager()->add_receiver(&a);
  // Released with a receiver still added: the manager has to undo the registration itself, without
  // waiting for the last removal.
  ql::release_file_drop();
  EXPECT_EQ(ql::drop_manager(), nullptr);
  EXPECT_FALSE(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // The system holds no pointer to the target that went.
  EXPECT_EQ(platform::ole::registered_target(hwnd()), nullptr);
  // With no target on the window the drag is not taken at all, unlike one that merely misses the
  // receivers.
  EXPECT_FALSE(drag({"/a.png"}, {{20, 20}}));
  EXPECT_TRUE(log.empty());

  // Shut-down releases it too.
  ql::enable_file_drop();
  // The receiver is added again because the earlier list went with the released manager.
  ql::drop_manager()->add_receiver(&a);
  app_.reset();
  EXPECT_EQ(ql::drop_manager(), nullptr);
}

}  // namespace
}  // namespace app_test
