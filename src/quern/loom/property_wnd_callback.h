#pragma once
// The program's side of the property window's callback: an index of every set of the registered
// managers with the number of holders on each, kept current as a listener of those managers, and
// every change passed on to the window.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/property_wnd_interface.h"

namespace quern::loom {

class PropertyWndCallback : public prop_wnd::PropertyWndCallback, public properties::PropertyManagerEvents {
 public:
  using ListHandler = std::function<void(const std::string& key, std::vector<std::string>& list)>;
  using NotifyHandler = std::function<void(const std::string& first, const std::string& second)>;

  PropertyWndCallback();
  ~PropertyWndCallback() override;

  int properties_count() override;
  // Throws std::out_of_range outside the index.
  properties::Properties* properties_at(int index) override;
  bool has_holders(properties::Properties* set) override;
  bool save_window_pos() override;
  bool is_wide_aspect() override;
  properties::PropertyValueSelecter* value_selecter(const std::string& set_name,
                                                    const std::string& property_name) override;
  properties::PropertyView* property_view(const std::string& set_name, const std::string& property_name) override;
  properties::PropertyWndInfoHolder* wnd_info() override;
  const properties::PropertyWndStyle* style(const std::string& name) override;
  const properties::PropertyWndStyle* property_style(const std::string& set_name,
                                                    const std::string& property_name) override;
  void set_value(properties::Property* property, const std::string& text) override;
  // Copies the set named `source` and every set below it to the same places under `target`.
  void copy_properties(const char* source, const char* target) override;
  void remove_properties(const char* name) override;
  std::vector<std::string>& values(const std::string& key) override;
  void notify(const std::string& first, const std::string& second) override;
  void save_all() override;
  void rebuild() override;

  void on_properties_added(properties::Properties* set) override;
  void on_properties_removed(properties::Properties* set) override;
  void on_property_changed(properties::Property* property) override;
  void on_holder_added(properties::PropertyHolder* holder) override;
  void on_holder_removed(properties::PropertyHolder* holder) override;

  prop_wnd::PropertyWndInterface* window() const { return window_; }
  void set_window(prop_wnd::PropertyWndInterface* window) { window_ = window; }
  void set_list_handler(ListHandler handler) { list_handler_ = std::move(handler); }
  void set_notify_handler(NotifyHandler handler) { notify_handler_ = std::move(handler); }
  const std::vector<properties::Properties*>& sets() const { return sets_; }
  const std::map<properties::Properties*, int>& holder_counts() const { return holder_counts_; }

 private:
  prop_wnd::PropertyWndInterface* window_ = nullptr;
  std::vector<properties::Properties*> sets_;
  std::map<properties::Properties*, int> holder_counts_;
  ListHandler list_handler_;
  NotifyHandler notify_handler_;
  std::vector<std::string> values_buffer_;
};

}  // namespace quern::loom
