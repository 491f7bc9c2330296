#pragma once
// The framework widget that hosts one control: it keeps the framework's behaviour except for the
// update and draw passes, the mouse callbacks and activation, which it hands to the control, and
// it stores the control's data.
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "framework/shell/widget.h"
#include "src/quern/loom/gui/control.h"

namespace quern::loom {

class Control_Impl_ : public Loom::Widget {
 public:
  Control_Impl_(Control* owner, std::string name, std::string group);
  // Frees the data and the property holder; the control has already detached the tree.
  ~Control_Impl_() override;

  void Update() override;
  void Draw(Loom::Graphics* g) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(int x, int y) override;
  void MouseDownButton(int x, int y, int button, int clickCount) override;
  void MouseUpButton(int x, int y, int button, int clickCount) override;
  void Activate() override;
  void Deactivate() override;

  Control* const owner;
  bool activated = false;
  std::string name;
  Control* parent = nullptr;
  bool editable = false;
  boost::shared_ptr<Control> tooltip;
  boost::shared_ptr<Loom::MemoryImage> input_mask;
  boost::shared_ptr<a3d::AnimationRender> input_mask_animation;
  Control::EventFilter event_filter;
  Control::EventHandler event_handler;
  std::string group;
  std::unique_ptr<ControlPropertyHolder> property_holder;
  boost::shared_ptr<AppearanceController> appearance_controller;
};

}  // namespace quern::loom
