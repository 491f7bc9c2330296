#pragma once
// The bridge to the external property window, an optional developer library ("property_wnd")
// that shows and edits the property managers. Loaded on first use; without it every operation
// does nothing and every query answers no.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quern::properties {
class Properties;
}

namespace quern::loom {

class LoomPropertyManager;

class PropertyWnd {
 public:
  using ListHandler = std::function<void(const std::string& key, std::vector<std::string>& list)>;
  using NotifyHandler = std::function<void(const std::string& first, const std::string& second)>;

  // The process-wide bridge, made on first call (again after destroy_instance).
  static PropertyWnd& instance();
  static void destroy_instance();

  ~PropertyWnd();
  PropertyWnd(const PropertyWnd&) = delete;
  PropertyWnd& operator=(const PropertyWnd&) = delete;

  bool is_shown() const;
  bool is_available();
  void show();
  void hide();
  // Appends the window's selection; false (and the list untouched) when there is none.
  bool selected_properties(std::vector<properties::Properties*>& out);
  // Each hands the window the set followed by its twin in the other special manager.
  void select(properties::Properties* set);
  void add_to_selection(properties::Properties* set);
  void show_at(properties::Properties* set, int x, int y);
  void clear_selection();
  // These reach the window only once something else has loaded it.
  void add_manager(LoomPropertyManager* manager);
  void remove_manager(LoomPropertyManager* manager);
  int add_handlers(ListHandler list_handler, NotifyHandler notify_handler);
  void remove_handlers(int id);

  class Impl;

 private:
  PropertyWnd();
  std::unique_ptr<Impl> impl_;
};

}  // namespace quern::loom
