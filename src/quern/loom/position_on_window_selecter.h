#pragma once
// The custom value selecter of position properties: on start it lays a full-window control over
// the game, the developer moves the mouse and clicks, and the clicked point, measured from an
// origin, becomes the picked text. While the mouse moves, a named holder's "position" can follow
// the cursor live.
#include <functional>
#include <memory>
#include <string>

#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/properties/property_view.h"

namespace quern::loom {

class LoomPropertyHolder;

class PositionOnWindowPropertyValueSelecter : public properties::CustomPropertyValueSelecter {
 public:
  using OriginGetter = std::function<math::Point2<int>()>;
  class ObjectSelecterControl;

  // An empty holder name: no live updates.
  PositionOnWindowPropertyValueSelecter(const math::Point2<int>& origin, const std::string& holder_name, bool common);
  ~PositionOnWindowPropertyValueSelecter() override;

  // A selection still running is stopped first. Without an application nothing starts.
  void start(const char* value) override;
  void stop() override;
  bool is_selected() override;
  // Empty without a running selection.
  const char* selected_value() override;
  // Gives the keyboard focus back to the application's window first; true when idle.
  bool is_cancelled() override;

  // The running selection's control; null while idle.
  ObjectSelecterControl* control() const { return control_.get(); }

 private:
  std::shared_ptr<ObjectSelecterControl> control_;
  math::Point2<int> origin_;
  OriginGetter origin_getter_;
  std::string holder_name_;
  bool saved_custom_cursors_ = true;
  bool common_;
};

class PositionOnWindowPropertyValueSelecter::ObjectSelecterControl : public Control {
 public:
  // value is read as an offset from the origin, (0, 0) when it holds fewer than two integers.
  ObjectSelecterControl(const std::string& value, OriginGetter origin_getter, const std::string& holder_name,
                        bool common);
  ~ObjectSelecterControl() override;

  // Every event is wanted and handled, so nothing below sees input while a position is picked.
  EventFilterResult filter_event(const events::Event& event) override;
  EventHandleResult handle_event(const events::Event& event) override;

  const math::Point2<int>& current() const { return current_; }
  const math::Point2<int>& initial() const { return initial_; }
  const std::string& result() const { return result_; }
  bool is_selected() const { return selected_; }
  bool is_cancelled() const { return cancelled_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  // The cursor measured from the origin, as "x; y".
  std::string offset_text_() const;

  math::Point2<int> current_;
  math::Point2<int> initial_;
  OriginGetter origin_getter_;
  std::string result_;
  bool selected_ = false;
  bool cancelled_ = false;
  std::shared_ptr<LoomPropertyHolder> holder_;
};

std::shared_ptr<PositionOnWindowPropertyValueSelecter> make_position_on_window_selecter(
    const math::Point2<int>& origin, const std::string& holder_name, bool common);

}  // namespace quern::loom
