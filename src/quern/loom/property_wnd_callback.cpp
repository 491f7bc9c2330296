/*
 * Answers the external window's questions and carries out its edits on the registered managers.
 * rebuild() fills the index of sets and holder counts from those managers and starts listening to
 * them; after that their events adjust the index and are forwarded to the window if one is set.
 * Sets are held as plain pointers owned elsewhere, so the index must drop a set when its manager
 * does. Lists and notifications go to handlers installed from outside.
 */
#include "src/quern/loom/property_wnd_callback.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "framework/shell/loom_app_base.h"
#include "src/quern/loom/app_config_values.h"
#include "src/quern/loom/loom_property_manager.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_holder.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"

namespace quern::prop_wnd {
// Destructors of derived classes call this one, so it needs a definition even though the class is
// otherwise an interface.
PropertyWndCallback::~PropertyWndCallback() = default;
}

namespace quern::loom {

namespace {

// Asked of the selecter on each call, so loops see the managers registered at that moment; without
// a selecter the list is empty and they do nothing.
std::vector<PropertyManagerSelecter::ManagerPtr> registered_managers_() {
  std::vector<PropertyManagerSelecter::ManagerPtr> managers;
  if (PropertyManagerSelecter* selecter = property_manager_selecter()) selecter->property_managers(managers);
  return managers;
}

// Whether the name is `base` itself or lies below it.
bool is_at_or_below_(const std::string& name, const std::string& base) {
  if (name.compare(0, base.size(), base) != 0) return false;
  // The character after the base must be a slash: for base "ui/menu", "ui/menu/top" passes but
  // "ui/menus" does not, because its character at index 7 is "s".
  return name.size() == base.size() || name[base.size()] == '/';
}

}  // namespace

PropertyWndCallback::PropertyWndCallback() = default;

// The managers would otherwise keep calling a destroyed listener. The selecter must still be alive
// here, or already reset to null.
PropertyWndCallback::~PropertyWndCallback() {
  for (const auto& manager : registered_managers_()) manager->remove_listener(this);
}

int PropertyWndCallback::properties_count() { return static_cast<int>(sets_.size()); }

// Valid indexes run from 0 to properties_count() - 1. Removing a set moves the later ones down, so
// an index should not be kept across changes.
properties::Properties* PropertyWndCallback::properties_at(int index) {
  if (index < 0 || static_cast<size_t>(index) >= sets_.size()) throw std::out_of_range("invalid vector<T> subscript");
  return sets_[static_cast<size_t>(index)];
}

// Presence in the map is enough, because an entry is erased when its count reaches zero.
bool PropertyWndCallback::has_holders(properties::Properties* set) { return holder_counts_.count(set) != 0; }

bool PropertyWndCallback::save_window_pos() { return config_save_window_pos.value(); }

bool PropertyWndCallback::is_wide_aspect() { return Loom::CurrentApp && Loom::CurrentApp->IsNonStandardAspect(); }

properties::PropertyValueSelecter* PropertyWndCallback::value_selecter(const std::string& set_name,
                                                                       const std::string& property_name) {
  return find_value_selecter(set_name, property_name);
}

properties::PropertyView* PropertyWndCallback::property_view(const std::string& set_name,
                                                             const std::string& property_name) {
  return properties::find_view(set_name, property_name);
}

properties::PropertyWndInfoHolder* PropertyWndCallback::wnd_info() { return properties::property_wnd_info_holder(); }

const properties::PropertyWndStyle* PropertyWndCallback::style(const std::string& name) {
  return properties::find_property_wnd_style(name);
}

const properties::PropertyWndStyle* PropertyWndCallback::property_style(const std::string& set_name,
                                                                       const std::string& property_name) {
  return properties::find_property_wnd_style(set_name, property_name);
}

void PropertyWndCallback::set_value(properties::Property* property, const std::string& text) {
  property->set_value(text);
}

void PropertyWndCallback::copy_properties(const char* source, const char* target) {
  const std::string from = source ? source : "";
  const std::string to = target ? target : "";
  properties::PropertyManager* lang = lang_property_manager();
  // Matches are gathered first because creating copies can add sets, and on_properties_added()
  // appends to sets_, which would invalidate a loop over it.
  std::vector<properties::Properties*> collected;
  properties::PropertyManager* destination = nullptr;
  for (properties::Properties* set : sets_) {
    if (is_at_or_below_(set->name(), from)) collected.push_back(set);
    // Takes the manager of the first set outside the language manager whose name begins with the
    // target.
    if (!destination && set->name().compare(0, to.size(), to) == 0 && set->manager() != lang) {
      destination = set->manager();
    }
  }
  for (properties::Properties* set : collected) {
    // Language sets are copied within the language manager, the others into the destination; with
    // no destination found, those others are skipped.
    properties::PropertyManager* receiver = set->manager() == lang ? lang : destination;
    if (!receiver) continue;
    // Swaps the leading part of the name: copying "ui/a" to "ui/b" turns "ui/a/x" into "ui/b" plus
    // "/x", and "ui/a" itself into "ui/b" plus nothing.
    properties::PropertyHolder copy(receiver, to + set->name().substr(from.size()));
    for (properties::Property* property : set->order()) {
      // Fetched anew for each property, since the holder may have no set yet; in that case the
      // text goes through property_text().
      properties::Properties* copied = copy.properties();
      if (properties::Property* existing = copied ? copied->property(property->name()) : nullptr) {
        existing->set_value(property->value());
      } else {
        copy.property_text(property->name(), property->value(), nullptr);
      }
    }
  }
}

void PropertyWndCallback::remove_properties(const char* name) {
  const std::string removed = name ? name : "";
  // Has to precede the managers' removal, because the test reads each set's name and the sets may
  // not exist afterwards. Only the exact name matches; sets below it stay.
  sets_.erase(std::remove_if(sets_.begin(), sets_.end(),
                             [&](properties::Properties* set) { return set->name() == removed; }),
              sets_.end());
  for (const auto& manager : registered_managers_()) manager->remove_properties(removed);
}

// The returned buffer is shared by all calls, so its contents last only until the next one.
// Without a handler the list is empty.
std::vector<std::string>& PropertyWndCallback::values(const std::string& key) {
  values_buffer_.clear();
  if (list_handler_) list_handler_(key, values_buffer_);
  return values_buffer_;
}

void PropertyWndCallback::notify(const std::string& first, const std::string& second) {
  if (notify_handler_) notify_handler_(first, second);
}

void PropertyWndCallback::save_all() {
  for (const auto& manager : registered_managers_()) manager->save();
}

void PropertyWndCallback::rebuild() {
  // Cleared first so that a repeated call does not list sets or count holders twice.
  sets_.clear();
  holder_counts_.clear();
  for (const auto& manager : registered_managers_()) {
    for (const auto& entry : manager->property_sets()) sets_.push_back(entry.second.get());
    for (properties::PropertyHolder* holder : manager->holders()) {
      // Holders without a set are not counted: two holders on one set and a third on none give a
      // single entry of 2.
      if (holder->properties()) ++holder_counts_[holder->properties()];
    }
    manager->add_listener(this);
  }
}

void PropertyWndCallback::on_properties_added(properties::Properties* set) {
  // The index is updated before the window hears of the set, so a window that queries it in
  // response already finds the new one.
  sets_.push_back(set);
  if (window_) window_->on_properties_added(set);
}

void PropertyWndCallback::on_properties_removed(properties::Properties* set) {
  // Compares pointers only and does not look inside the set. After remove_properties() the set may
  // already be absent, and then nothing is erased.
  sets_.erase(std::remove(sets_.begin(), sets_.end(), set), sets_.end());
  if (window_) window_->on_properties_removed(set);
}

void PropertyWndCallback::on_property_changed(properties::Property* property) {
  if (window_) window_->on_property_changed(property);
}

void PropertyWndCallback::on_holder_added(properties::PropertyHolder* holder) {
  if (holder->properties()) ++holder_counts_[holder->properties()];
  if (window_) window_->on_holder_added(holder);
}

void PropertyWndCallback::on_holder_removed(properties::PropertyHolder* holder) {
  auto found = holder_counts_.find(holder->properties());
  if (found == holder_counts_.end()) return;
  // A count of 2 drops to 1 and stays; a count of 1 drops to 0 and the entry goes, which
  // has_holders() relies on.
  if (--found->second <= 0) holder_counts_.erase(found);
  if (window_) window_->on_holder_removed(holder);
}

}  // namespace quern::loom
