#pragma once
// The framework's widgets report to a listener by a numeric id. Each skinned widget class keeps
// one registry: ids from 1, never reused, and one listener shared by all widgets of the class
// that turns an id back into its widget.
#include <map>

namespace quern::loom::impl {

template <class W, class L>
class WidgetRegistry {
 public:
  WidgetRegistry() = default;

  // The one of the class: made on first use, gone at program exit.
  static WidgetRegistry& instance() {
    static WidgetRegistry registry;
    return registry;
  }

  int add(W* widget) {
    widgets_[++counter_] = widget;
    return counter_;
  }
  void erase(int id) { widgets_.erase(id); }
  // Null for an id that is not registered.
  W* find(int id) const {
    auto found = widgets_.find(id);
    return found == widgets_.end() ? nullptr : found->second;
  }
  L* listener() { return &listener_; }

 private:
  std::map<int, W*> widgets_;
  int counter_ = 0;
  L listener_;
};

}  // namespace quern::loom::impl
