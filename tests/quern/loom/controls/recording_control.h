/*
 * Turns each overridden hook into one string appended to a vector the creator owns, so controls
 * sharing that vector leave a single record of the order in which they were called. A line is the
 * tag, the hook's word and, for some hooks, the arguments, as in "below update 0.010000". The
 * hooks go through add, those with a cursor point through add_at first. Tests compare whole logs,
 * so they depend on the exact wording. Only a pointer is kept: the vector must outlive the
 * control.
 */
#pragma once
// A control that writes each hook it receives, with its name, into a shared log.
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "src/quern/loom/gui/control.h"

namespace control_test {

using Log = std::vector<std::string>;

class RecordingControl : public quern::loom::Control {
 public:
  RecordingControl(Log* log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  RecordingControl(Log* log, std::string tag, const std::string& name, const std::string& group)
      : Control(name, group), log_(log), tag_(std::move(tag)) {}
  // Hooks fired on this control while the base constructor runs are not logged, because these
  // overrides are not in force until it returns.
  RecordingControl(Log* log, std::string tag, Control* parent)
      : Control(parent, std::string(), "lang_property_manager_id"), log_(log), tag_(std::move(tag)) {}

  // Runs inside on_position_changing when set.
  std::function<void(quern::math::Point2<int>&)> position_request;
  // on_draw fills the control with it when its alpha is not 0.
  Loom::Color fill{0, 0, 0, 0};

 protected:
  void on_update(float seconds) override { add("update " + std::to_string(seconds)); }
  void on_draw(Loom::Graphics* g) override {
    add("draw");
    // The default fill has alpha 0, so such a control logs its draw but leaves the pixels alone.
    if (fill.mAlpha == 0) return;
    g->SetColor(fill);
    g->FillRect(0, 0, dimensions().width, dimensions().height);
  }
  // Logged before the base runs, so whatever the base causes to be logged appears after this line.
  void on_activate() override {
    add("activate");
    Control::on_activate();
  }
  void on_deactivate() override {
    add("deactivate");
    Control::on_deactivate();
  }
  void on_child_added() override { add("child_added"); }
  void on_added_to_parent() override { add("added_to_parent"); }
  void on_removed_from_parent() override { add("removed_from_parent"); }
  void on_position_changing(quern::math::Point2<int>& requested) override {
    add("position_changing");
    // May change the requested position through the reference; the entry is already written and
    // does not hold the position.
    if (position_request) position_request(requested);
  }
  void on_position_changed() override { add("position_changed"); }
  void on_dimensions_changing(quern::math::Dimensions2<int>& requested) override {
    add("dimensions_changing " + std::to_string(requested.width) + "x" + std::to_string(requested.height));
  }
  void on_dimensions_changed() override { add("dimensions_changed"); }
  void on_visibility_changed() override { add("visibility_changed"); }
  void on_enabled_changed() override { add("enabled_changed"); }
  void on_cursor_move(int x, int y) override { add_at("cursor_move", x, y); }
  void on_cursor_enter() override { add("cursor_enter"); }
  void on_cursor_leave() override { add("cursor_leave"); }
  void on_select_press(int x, int y) override { add_at("select_press", x, y); }
  void on_select_release(int x, int y) override { add_at("select_release", x, y); }
  void on_open(int x, int y) override { add_at("open", x, y); }
  void on_context_press(int x, int y) override { add_at("context_press", x, y); }
  void on_context_release(int x, int y) override { add_at("context_release", x, y); }
  void on_context_open(int x, int y) override { add_at("context_open", x, y); }

 private:
  void add(const std::string& what) { log_->push_back(tag_ + " " + what); }
  void add_at(const std::string& what, int x, int y) {
    add(what + " " + std::to_string(x) + "," + std::to_string(y));
  }

  Log* log_;
  std::string tag_;
};

}  // namespace control_test
