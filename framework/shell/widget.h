#pragma once
// The framework's widget, as far as the application object's safe-delete list needs it: widgets
// are deleted through their virtual destructor.
namespace Loom {

class Widget {
public:
  Widget() = default;
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;
  virtual ~Widget() = default;
};

}  // namespace Loom
