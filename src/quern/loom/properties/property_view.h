#pragma once
// What the external property window needs besides the values: how to edit each property (a view
// per set and property name, filled by the holders' typed reads), two tables it may query, and
// the selecters that offer lists of strings. The tables exist only with the developer tools on.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Loom {
class MemoryImage;
}

namespace quern::properties {

class PropertyView {
 public:
  PropertyView(const std::string& type, const std::string& parameter) : type(type), parameter(parameter) {}
  virtual ~PropertyView();

  std::string type;
  std::string parameter;
};

std::shared_ptr<PropertyView> make_property_view(const std::string& type, const std::string& parameter);

class PropertyViewHolder {
 public:
  virtual ~PropertyViewHolder();
  void set_view(const std::string& set_name, const std::string& property_name,
                const std::shared_ptr<PropertyView>& view);
  PropertyView* find_view(const std::string& set_name, const std::string& property_name) const;

 private:
  std::map<std::string, std::map<std::string, std::shared_ptr<PropertyView>>> views_;
};

PropertyViewHolder* property_view_holder();
// Replaces any previous holder.
PropertyViewHolder* create_property_view_holder();
void delete_property_view_holder();
// Null while there is no view holder.
PropertyView* find_view(const std::string& set_name, const std::string& property_name);
// Registers a view with an empty parameter, only while the view holder exists.
void register_view(const std::string& set_name, const std::string& property_name, const std::string& type);

// Nothing in the program fills the style or information tables; the window reads them as they are.
struct PropertyWndStyle {
  std::map<std::string, std::string> values;
};

class PropertyWndStyleHolder {
 public:
  virtual ~PropertyWndStyleHolder();
  const PropertyWndStyle* find_style(const std::string& name) const;
  const PropertyWndStyle* find_style(const std::string& set_name, const std::string& property_name) const;

 private:
  std::map<std::string, PropertyWndStyle> styles_;
  std::map<std::string, std::map<std::string, PropertyWndStyle>> property_styles_;
};

PropertyWndStyleHolder* property_wnd_style_holder();
PropertyWndStyleHolder* create_property_wnd_style_holder();
void delete_property_wnd_style_holder();
// Null while there is no style holder.
const PropertyWndStyle* find_property_wnd_style(const std::string& name);
const PropertyWndStyle* find_property_wnd_style(const std::string& set_name, const std::string& property_name);

struct PropertyWndInfo {
  std::string text;
};

class PropertyWndInfoHolder {
 public:
  PropertyWndInfoHolder();
  virtual ~PropertyWndInfoHolder();
  const std::map<std::string, std::vector<std::shared_ptr<PropertyWndInfo>>>& entries() const { return entries_; }
  const std::shared_ptr<Loom::MemoryImage>& image() const { return image_; }

 private:
  std::map<std::string, std::vector<std::shared_ptr<PropertyWndInfo>>> entries_;
  std::shared_ptr<Loom::MemoryImage> image_;
};

PropertyWndInfoHolder* property_wnd_info_holder();
// Keeps an existing holder.
PropertyWndInfoHolder* create_property_wnd_info_holder();
void delete_property_wnd_info_holder();

class PropertyValueSelecter {
 public:
  virtual ~PropertyValueSelecter();
  virtual void on_select(const std::string& set_name, const std::string& property_name, const std::string& value);
};

class StringListPropertyValueSelecter : public PropertyValueSelecter {
 public:
  // The window decides what the flags mean.
  virtual bool flag_1() const = 0;
  virtual bool flag_2() const = 0;
  virtual bool flag_3() const = 0;
  virtual bool is_string_list() const { return true; }
  virtual int count() const = 0;
  // Throws std::out_of_range past the end.
  virtual const char* item(int index) const = 0;
};

class StringsContainerPropertyValueSelecter : public StringListPropertyValueSelecter {
 public:
  StringsContainerPropertyValueSelecter(std::vector<std::string> items, bool flag_1, bool flag_2, bool flag_3);
  bool flag_1() const override { return flags_[0]; }
  bool flag_2() const override { return flags_[1]; }
  bool flag_3() const override { return flags_[2]; }
  int count() const override { return static_cast<int>(items_.size()); }
  const char* item(int index) const override;

 private:
  std::vector<std::string> items_;
  bool flags_[3];
};

// Picks a value through an interaction of its own, which the property window starts, polls and
// stops; the window applies the picked text itself.
class CustomPropertyValueSelecter : public PropertyValueSelecter {
 public:
  // value is the property's current text.
  virtual void start(const char* value) = 0;
  virtual void stop() = 0;
  virtual bool is_selected() = 0;
  virtual const char* selected_value() = 0;
  virtual bool is_cancelled() = 0;
};

// Items split at every ";" (empty ones kept) and trimmed of white space.
std::shared_ptr<StringsContainerPropertyValueSelecter> make_strings_container_selecter(const std::string& list,
                                                                                      bool flag_1, bool flag_2,
                                                                                      bool flag_3);

}  // namespace quern::properties
