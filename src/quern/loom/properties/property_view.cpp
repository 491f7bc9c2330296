/*
 * Keeps three process-wide holders, for views, window styles and window information, and builds
 * selecters from lists of strings. Each holder lives in a function-local static pointer that the
 * create and delete functions fill and empty. The free lookup functions test that pointer first
 * and give null without a holder, so callers need not know whether one was created. Lookups hand
 * out borrowed pointers, which end with the holder or the entry behind them.
 */
#include "src/quern/loom/properties/property_view.h"

#include <locale>
#include <stdexcept>

#include "framework/media/memory_image.h"

namespace quern::properties {

namespace {

// Returns the pointer itself by reference, so create and delete can replace its contents. It
// starts out empty and is set up on first use, whatever the start-up order of other globals; the
// two functions below work alike.
std::unique_ptr<PropertyViewHolder>& view_holder() {
  static std::unique_ptr<PropertyViewHolder> holder;
  return holder;
}

std::unique_ptr<PropertyWndStyleHolder>& style_holder() {
  static std::unique_ptr<PropertyWndStyleHolder> holder;
  return holder;
}

std::unique_ptr<PropertyWndInfoHolder>& info_holder() {
  static std::unique_ptr<PropertyWndInfoHolder> holder;
  return holder;
}

// Gives the address of the value inside the map, or null, and unlike operator[] never inserts. The
// map must outlive the result. The begin() in the return type is not evaluated, so an empty map is
// fine.
template <class Map>
auto find_in(const Map& map, const std::string& key) -> decltype(&map.begin()->second) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// White space is judged by the global locale in force at the call. For a text of blanks only,
// begin runs up to end and the result is empty.
std::string trimmed(const std::string& text) {
  const std::locale locale;
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(text[begin], locale)) ++begin;
  while (end > begin && std::isspace(text[end - 1], locale)) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

PropertyView::~PropertyView() = default;

std::shared_ptr<PropertyView> make_property_view(const std::string& type, const std::string& parameter) {
  return std::make_shared<PropertyView>(type, parameter);
}

PropertyViewHolder::~PropertyViewHolder() = default;

void PropertyViewHolder::set_view(const std::string& set_name, const std::string& property_name,
                                  const std::shared_ptr<PropertyView>& view) {
  // Makes the inner table on first use and replaces an earlier view of the same pair, which dies
  // here unless somebody else shares it.
  views_[set_name][property_name] = view;
}

PropertyView* PropertyViewHolder::find_view(const std::string& set_name, const std::string& property_name) const {
  const auto* views = find_in(views_, set_name);
  if (!views) return nullptr;
  const auto* view = find_in(*views, property_name);
  return view ? view->get() : nullptr;
}

PropertyViewHolder* property_view_holder() { return view_holder().get(); }

PropertyViewHolder* create_property_view_holder() {
  // Views registered before are lost, and pointers to the old holder or to views it alone owned
  // become invalid.
  view_holder() = std::make_unique<PropertyViewHolder>();
  return view_holder().get();
}

void delete_property_view_holder() { view_holder().reset(); }

PropertyView* find_view(const std::string& set_name, const std::string& property_name) {
  return view_holder() ? view_holder()->find_view(set_name, property_name) : nullptr;
}

void register_view(const std::string& set_name, const std::string& property_name, const std::string& type) {
  // Without a holder the view is not even built, so the call costs little more than the check.
  if (view_holder()) view_holder()->set_view(set_name, property_name, make_property_view(type, std::string()));
}

PropertyWndStyleHolder::~PropertyWndStyleHolder() = default;

const PropertyWndStyle* PropertyWndStyleHolder::find_style(const std::string& name) const {
  return find_in(styles_, name);
}

// Searches the table by set and property only; it does not fall back to the styles stored under a
// single name.
const PropertyWndStyle* PropertyWndStyleHolder::find_style(const std::string& set_name,
                                                           const std::string& property_name) const {
  const auto* styles = find_in(property_styles_, set_name);
  return styles ? find_in(*styles, property_name) : nullptr;
}

PropertyWndStyleHolder* property_wnd_style_holder() { return style_holder().get(); }

// Replaces an existing holder, so style pointers found earlier become invalid.
PropertyWndStyleHolder* create_property_wnd_style_holder() {
  style_holder() = std::make_unique<PropertyWndStyleHolder>();
  return style_holder().get();
}

void delete_property_wnd_style_holder() { style_holder().reset(); }

const PropertyWndStyle* find_property_wnd_style(const std::string& name) {
  return style_holder() ? style_holder()->find_style(name) : nullptr;
}

const PropertyWndStyle* find_property_wnd_style(const std::string& set_name, const std::string& property_name) {
  return style_holder() ? style_holder()->find_style(set_name, property_name) : nullptr;
}

// The image exists from the start, so image() is not null even while there are no entries.
PropertyWndInfoHolder::PropertyWndInfoHolder() : image_(std::make_shared<Loom::MemoryImage>()) {}
PropertyWndInfoHolder::~PropertyWndInfoHolder() = default;

PropertyWndInfoHolder* property_wnd_info_holder() { return info_holder().get(); }

PropertyWndInfoHolder* create_property_wnd_info_holder() {
  // A repeated call leaves pointers from earlier calls valid, unlike the other two create
  // functions.
  if (!info_holder()) info_holder() = std::make_unique<PropertyWndInfoHolder>();
  return info_holder().get();
}

void delete_property_wnd_info_holder() { info_holder().reset(); }

PropertyValueSelecter::~PropertyValueSelecter() = default;
void PropertyValueSelecter::on_select(const std::string&, const std::string&, const std::string&) {}

StringsContainerPropertyValueSelecter::StringsContainerPropertyValueSelecter(std::vector<std::string> items,
                                                                             bool flag_1, bool flag_2, bool flag_3)
    : items_(std::move(items)), flags_{flag_1, flag_2, flag_3} {}

const char* StringsContainerPropertyValueSelecter::item(int index) const {
  // Negative indexes are caught before the cast, which would turn them into huge numbers. The text
  // returned below belongs to the selecter and lives as long as it does.
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) throw std::out_of_range("invalid vector<T> subscript");
  return items_[static_cast<size_t>(index)].c_str();
}

std::shared_ptr<StringsContainerPropertyValueSelecter> make_strings_container_selecter(const std::string& list,
                                                                                      bool flag_1, bool flag_2,
                                                                                      bool flag_3) {
  std::vector<std::string> items;
  size_t from = 0;
  for (size_t at; (at = list.find(';', from)) != std::string::npos; from = at + 1)
    items.push_back(trimmed(list.substr(from, at - from)));
  // The text after the last ";" has no separator to end it, so it is added here. "a; b;;c" gives
  // "a", "b", "" and "c"; "a;" gives "a" and ""; an empty list gives one empty item.
  items.push_back(trimmed(list.substr(from)));
  return std::make_shared<StringsContainerPropertyValueSelecter>(std::move(items), flag_1, flag_2, flag_3);
}

}  // namespace quern::properties
