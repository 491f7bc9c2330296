#pragma once
// An application on the headless display with the framework's own widget manager, the common and
// language property managers over scratch files, a recording property window and a published
// visual holders editor. Input goes through the widget manager; Shift and Ctrl go through the
// display's keyboard as well, so both key tables agree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/media/dsound_manager.h"
#include "framework/shell/app_fixture.h"
#include "framework/shell/widget_manager.h"
#include "platform/modules.h"
#include "platform/window/events.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/property_wnd.h"
#include "src/quern/loom/rectangle_property_holder.h"
#include "src/quern/loom/visual_holders_manager.h"
#include "src/quern/loom/visual_holders_overlay.h"
#include "support/plain_window.h"
#include "tests/quern/loom/properties/recording_window.h"
#include "tests/quern/loom/xml_files.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace editor_test {

namespace ql = quern::loom;
namespace qp = quern::properties;
using Point = quern::math::Point2<int>;
using Size = quern::math::Dimensions2<int>;

inline test_support::RecordingWindow*& current_window() {
  static test_support::RecordingWindow* window = nullptr;
  return window;
}
inline quern::prop_wnd::PropertyWndInterface* window_entry() { return current_window(); }

class EditorApp : public Loom::LoomAppBase {
 public:
  void set_window(HWND window) { mHWnd = window; }
  // The sound manager the start-up would make, on the application's window.
  void make_sound_manager() { mSoundManager = std::make_unique<Loom::DSoundManager>(mHWnd.load(), false); }
};

// Counts what the editor tells a holder's owner.
class CountingListener : public ql::LoomVisualHoldersEventListener {
 public:
  explicit CountingListener(std::vector<std::string>* log) : log_(log) {}
  void on_key_down(ql::RectanglePropertyHolderBase* h, int key) override { add("key_down " + std::to_string(key), h); }
  void on_key_char(ql::RectanglePropertyHolderBase* h, wchar_t c) override { add("char " + std::to_string(c), h); }
  void on_selected(ql::RectanglePropertyHolderBase* h) override { add("selected", h); }
  void on_deselected(ql::RectanglePropertyHolderBase* h) override { add("deselected", h); }

 private:
  void add(const std::string& what, ql::RectanglePropertyHolderBase* h) { log_->push_back(what + " " + h->name()); }
  std::vector<std::string>* log_;
};

class EditorTest : public app_test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Loom::GetAppServiceFactories().widgetManager = nullptr;
    app = std::make_unique<EditorApp>();
    widgets().SetMouseTransform(Loom::ScreenRect{0, 0, 640, 480}, Loom::ScreenRect{0, 0, 640, 480});
    make_window();
    ql::set_property_manager_selecter(&selecter);
    selecter.register_property_manager(ql::kCommonPropertyManagerId,
                                       xml_test::write_bytes(folder / "common.xml", "<root/>"));
    selecter.register_property_manager(ql::kLangPropertyManagerId, xml_test::write_bytes(folder / "lang.xml", "<root/>"));
    ql::PropertyWnd::destroy_instance();
    current_window() = &window;
    platform::register_module("property_wnd", {platform::module_export("property_wnd_interface", &window_entry)});
    ql::set_visual_holders_manager(&editor);
  }
  void TearDown() override {
    editor.leave();
    holders.clear();
    ql::set_visual_holders_manager(nullptr);
    ql::PropertyWnd::destroy_instance();
    platform::unregister_module("property_wnd");
    current_window() = nullptr;
    selecter.unregister_property_manager(ql::kCommonPropertyManagerId);
    selecter.unregister_property_manager(ql::kLangPropertyManagerId);
    ql::set_property_manager_selecter(nullptr);
    app.reset();
    AppTest::TearDown();
  }

  Loom::WidgetManager& widgets() { return *dynamic_cast<Loom::WidgetManager*>(app->GetWidgetManager()); }
  ql::LoomVisualHoldersManager::Impl& overlay() { return *editor.overlay(); }

  ql::RectanglePropertyHolder* add(const std::string& name, Point p, Size d) {
    holders.push_back(std::make_unique<ql::RectanglePropertyHolder>(name, p, d, true));
    return holders.back().get();
  }
  // The property window's selection.
  void select(std::initializer_list<ql::RectanglePropertyHolderBase*> selected) {
    window.selected.clear();
    for (ql::RectanglePropertyHolderBase* h : selected) window.selected.push_back(h->properties());
  }

  // Shift (16) and Ctrl (17) through the display's keyboard and the widget manager.
  void hold(int key, bool down) {
    namespace sc = platform::window::scancode;
    platform::window::headless::push(platform::window::us_key(main_window, down, key == 16 ? sc::LShift : sc::LCtrl));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    down ? widgets().KeyDown(key) : widgets().KeyUp(key);
  }
  void press(int key) {
    widgets().KeyDown(key);
    widgets().KeyUp(key);
  }
  void left_drag(Point from, Point to) {
    widgets().MouseMove(from.x, from.y);
    widgets().MouseDown(from.x, from.y, 1);
    widgets().MouseMove(to.x, to.y);
    widgets().MouseUp(to.x, to.y, 1);
  }
  void right_click(Point at) {
    widgets().MouseMove(at.x, at.y);
    widgets().MouseDown(at.x, at.y, -1);
    widgets().MouseUp(at.x, at.y, -1);
  }

  // The display's messages go to the application's window procedure, which hands them on to the
  // widget manager.
  void route_display_to_app() {
    SetWindowLongPtrW(main_window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(static_cast<Loom::LoomAppBase*>(app.get())));
    SetWindowLongPtrW(main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Loom::LoomAppBase::WindowProc));
  }
  // Every waiting message, then the input the application queued from them.
  void pump_display() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    app->HandleQueuedMessages(false);
  }

  std::unique_ptr<EditorApp> app;
  HWND main_window = nullptr;
  test_support::ScratchFolder folder;
  ql::PropertyManagerSelecter selecter;
  test_support::RecordingWindow window;
  // What the counting listeners were told.
  std::vector<std::string> told;
  ql::LoomVisualHoldersManager editor;
  std::vector<std::unique_ptr<ql::RectanglePropertyHolder>> holders;

 private:
  // The application's window, its client area at (100, 50) on the screen.
  void make_window() {
    main_window = test_support::make_plain_window(u"EditorTestWindow", u"editor", 100, 50, 640, 480);
    ASSERT_NE(main_window, nullptr);
    app->set_window(main_window);
  }
};

}  // namespace editor_test
