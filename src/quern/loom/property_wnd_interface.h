#pragma once
// The two tables shared with the external property window library. The library calls the
// callback's operations and the program the window's by their place in these tables, so the
// order of the declarations (the unused entries included) is part of the interface.
#include <string>
#include <vector>

namespace quern::properties {
class Properties;
class Property;
class PropertyHolder;
class PropertyManager;
class PropertyValueSelecter;
class PropertyView;
class PropertyWndInfoHolder;
struct PropertyWndStyle;
}  // namespace quern::properties

namespace quern::loom {
class LoomPropertyManager;
}

namespace quern::prop_wnd {

using SetList = std::vector<properties::Properties*>;

// What the window asks of the program.
class PropertyWndCallback {
 public:
  virtual ~PropertyWndCallback();
  virtual int properties_count() = 0;
  virtual properties::Properties* properties_at(int index) = 0;
  virtual bool has_holders(properties::Properties* set) = 0;
  virtual bool save_window_pos() = 0;
  virtual bool is_wide_aspect() = 0;
  virtual properties::PropertyValueSelecter* value_selecter(const std::string& set_name,
                                                            const std::string& property_name) = 0;
  virtual properties::PropertyView* property_view(const std::string& set_name, const std::string& property_name) = 0;
  virtual properties::PropertyWndInfoHolder* wnd_info() = 0;
  virtual const properties::PropertyWndStyle* style(const std::string& name) = 0;
  virtual const properties::PropertyWndStyle* property_style(const std::string& set_name,
                                                            const std::string& property_name) = 0;
  virtual void set_value(properties::Property* property, const std::string& text) = 0;
  virtual void copy_properties(const char* source, const char* target) = 0;
  virtual void remove_properties(const char* name) = 0;
  virtual std::vector<std::string>& values(const std::string& key) = 0;
  virtual void notify(const std::string& first, const std::string& second) = 0;
  virtual void save_all() = 0;
  virtual void rebuild() = 0;
};

// The window, as the library's "property_wnd_interface" hands it out. The library owns it.
class PropertyWndInterface {
 public:
  virtual void reserved_0() = 0;
  virtual void set_callback(PropertyWndCallback* callback) = 0;
  virtual void reserved_2() = 0;
  virtual void show_at(const SetList& sets, int x, int y) = 0;
  virtual SetList* selection() = 0;
  virtual void select(const SetList& sets) = 0;
  virtual void add_to_selection(const SetList& sets) = 0;
  virtual void clear_selection() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void reserved_10() = 0;
  virtual void reserved_11() = 0;
  virtual void on_property_changed(properties::Property* property) = 0;
  virtual void on_properties_added(properties::Properties* set) = 0;
  virtual void on_properties_removed(properties::Properties* set) = 0;
  virtual void on_holder_added(properties::PropertyHolder* holder) = 0;
  virtual void on_holder_removed(properties::PropertyHolder* holder) = 0;
  virtual void add_manager(loom::LoomPropertyManager* manager) = 0;
  virtual void remove_manager(loom::LoomPropertyManager* manager) = 0;
  virtual void reserved_19() = 0;

 protected:
  ~PropertyWndInterface() = default;
};

// The library's entry.
using PropertyWndEntry = PropertyWndInterface* (*)();

}  // namespace quern::prop_wnd
