#pragma once
// The input processor's owner as the loom screen system will be: the dispatcher over the widget
// manager's top-level widgets, held back by a screen stack's pending requests, and the two
// tooltip tracking steps, which are written into the log here.
#include <string>

#include "framework/shell/widget_manager.h"
#include "src/quern/loom/gui/event_dispatcher.h"
#include "src/quern/loom/gui/input_processor.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "tests/quern/loom/controls/recording_control.h"

namespace control_test {

class RecordingOwner : public quern::loom::InputProcessorOwner {
 public:
  RecordingOwner(Loom::WidgetManager* widgets, HWND window, Log* log)
      : dispatcher(widgets, &screens), window_(window), log_(log) {}

  void dispatch(const quern::loom::events::Event& event) override { dispatcher.dispatch(event); }
  void track_mouse_move(int x, int y) override { add("track_move", x, y); }
  void track_mouse_hover(int x, int y) override { add("track_hover", x, y); }
  HWND window() const override { return window_; }

  quern::screens::ScreenSystem screens;
  quern::loom::EventDispatcher dispatcher;

 private:
  void add(const std::string& what, int x, int y) {
    log_->push_back(what + " " + std::to_string(x) + "," + std::to_string(y));
  }

  HWND window_;
  Log* log_;
};

}  // namespace control_test
