/*
 * Connects the program to a window living in a library that is loaded at run time. Most public
 * calls first run load(), then ask the library's entry for the window and do nothing if there is
 * none. The implementation object is itself the callback given to the window, so the window's
 * requests for lists and its notifications arrive there and are passed on to the registered
 * handler pairs. Teardown has to cut both directions before the library is freed.
 */
#include "src/quern/loom/property_wnd.h"

#include <map>
#include <utility>

#include "q/log.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/property_wnd_callback.h"
#include "win32/modules.h"

namespace quern::loom {

class PropertyWnd::Impl : public PropertyWndCallback {
 public:
  // Runs before the base destructor, so the library is already gone when the base stops listening
  // to the managers.
  ~Impl() override { unload_(); }

  void load();
  // The window, asked of the entry anew each time; null without one.
  prop_wnd::PropertyWndInterface* window_now() const { return entry ? entry() : nullptr; }
  prop_wnd::SetList with_twin(properties::Properties* set) const;

  HMODULE library = nullptr;
  prop_wnd::PropertyWndEntry entry = nullptr;
  // Set by show() and cleared by hide() alone; show_at() leaves it as it is.
  bool shown = false;
  // Set before the attempt, so a missing library is looked for once per bridge and not on every
  // call.
  bool load_attempted = false;
  // Ordered by id, so handlers run in the order they were added.
  std::map<int, std::pair<ListHandler, NotifyHandler>> handler_pairs;
  int next_handler_id = 0;

 private:
  void unload_();
};

void PropertyWnd::Impl::load() {
  if (load_attempted) return;
  load_attempted = true;
  library = LoadLibraryA("property_wnd");
  if (library) entry = reinterpret_cast<prop_wnd::PropertyWndEntry>(GetProcAddress(library, "property_wnd_interface"));
  prop_wnd::PropertyWndInterface* window = window_now();
  // Covers a missing library, a missing entry and an entry that returns null. In the last two
  // cases the library stays loaded until unload_().
  if (!window) {
    log_info.record() << "The property window is absent" << std::endl;
    return;
  }
  window->set_callback(this);
  set_window(window);
  // Handlers share one list, so each sees what the earlier ones put in it. The map is read at call
  // time, which lets handlers be added before or after loading. A handler must not remove itself
  // while running, as that would invalidate this loop.
  set_list_handler([this](const std::string& key, std::vector<std::string>& list) {
    for (auto& pair : handler_pairs) {
      if (pair.second.first) pair.second.first(key, list);
    }
  });
  set_notify_handler([this](const std::string& first, const std::string& second) {
    for (auto& pair : handler_pairs) {
      if (pair.second.second) pair.second.second(first, second);
    }
  });
}

prop_wnd::SetList PropertyWnd::Impl::with_twin(properties::Properties* set) const {
  prop_wnd::SetList sets{set};
  properties::PropertyManager* common = common_property_manager();
  // A common set is paired with the language set of the same name, and a set from any other
  // manager with the common one. `set` must not be null.
  properties::PropertyManager* other = set->manager() == common ? lang_property_manager() : common;
  if (other) {
    if (properties::Properties* twin = other->find_properties(set->name())) sets.push_back(twin);
  }
  return sets;
}

void PropertyWnd::Impl::unload_() {
  if (library) {
    // Stops managers' events from being forwarded to the window while it is being detached.
    set_window(nullptr);
    // window_now() calls into the library, so this has to come before FreeLibrary(); `entry` is
    // cleared afterwards because it would point into unloaded code.
    if (prop_wnd::PropertyWndInterface* window = window_now()) window->set_callback(nullptr);
    FreeLibrary(library);
    library = nullptr;
    entry = nullptr;
  }
  handler_pairs.clear();
  set_list_handler(nullptr);
  set_notify_handler(nullptr);
}

namespace {

// Destroyed at process exit when the application has not done so.
std::unique_ptr<PropertyWnd>& process_bridge_() {
  static std::unique_ptr<PropertyWnd> bridge;
  return bridge;
}

}  // namespace

PropertyWnd::PropertyWnd() : impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
PropertyWnd::~PropertyWnd() = default;

PropertyWnd& PropertyWnd::instance() {
  std::unique_ptr<PropertyWnd>& bridge = process_bridge_();
  // The constructor is private, so make_unique could not call it.
  if (!bridge) bridge.reset(new PropertyWnd);
  return *bridge;
}

void PropertyWnd::destroy_instance() {
  // Empties the slot before the destructor runs, so a call to instance() during teardown would
  // make a new bridge instead of reaching the one being destroyed.
  std::unique_ptr<PropertyWnd> bridge = std::move(process_bridge_());
  bridge.reset();
}

bool PropertyWnd::is_shown() const { return impl_->shown; }

bool PropertyWnd::is_available() {
  impl_->load();
  return impl_->window_now() != nullptr;
}

void PropertyWnd::show() {
  impl_->load();
  prop_wnd::PropertyWndInterface* window = impl_->window_now();
  if (!window) return;
  impl_->shown = true;
  // Refreshes the index before the window appears, and registers the callback as a listener of the
  // managers.
  impl_->rebuild();
  window->show();
}

void PropertyWnd::hide() {
  impl_->load();
  prop_wnd::PropertyWndInterface* window = impl_->window_now();
  if (!window) return;
  impl_->shown = false;
  window->hide();
}

bool PropertyWnd::selected_properties(std::vector<properties::Properties*>& out) {
  impl_->load();
  prop_wnd::PropertyWndInterface* window = impl_->window_now();
  prop_wnd::SetList* selection = window ? window->selection() : nullptr;
  // A null selection and an empty one are treated alike.
  if (!selection || selection->empty()) return false;
  out.insert(out.end(), selection->begin(), selection->end());
  return true;
}

void PropertyWnd::select(properties::Properties* set) {
  impl_->load();
  if (prop_wnd::PropertyWndInterface* window = impl_->window_now()) window->select(impl_->with_twin(set));
}

void PropertyWnd::add_to_selection(properties::Properties* set) {
  impl_->load();
  if (prop_wnd::PropertyWndInterface* window = impl_->window_now()) window->add_to_selection(impl_->with_twin(set));
}

void PropertyWnd::show_at(properties::Properties* set, int x, int y) {
  impl_->load();
  if (prop_wnd::PropertyWndInterface* window = impl_->window_now()) window->show_at(impl_->with_twin(set), x, y);
}

void PropertyWnd::clear_selection() {
  impl_->load();
  if (prop_wnd::PropertyWndInterface* window = impl_->window_now()) window->clear_selection();
}

void PropertyWnd::add_manager(LoomPropertyManager* manager) {
  if (!impl_->library) return;
  if (prop_wnd::PropertyWndInterface* window = impl_->window_now()) window->add_manager(manager);
}

void PropertyWnd::remove_manager(LoomPropertyManager* manager) {
  if (!impl_->library) return;
  if (prop_wnd::PropertyWndInterface* window = impl_->window_now()) window->remove_manager(manager);
}

// Either handler may be empty, as dispatch skips empty ones. Ids count up from 0 and are not
// reused within one bridge.
int PropertyWnd::add_handlers(ListHandler list_handler, NotifyHandler notify_handler) {
  const int id = impl_->next_handler_id++;
  impl_->handler_pairs[id] = {std::move(list_handler), std::move(notify_handler)};
  return id;
}

void PropertyWnd::remove_handlers(int id) { impl_->handler_pairs.erase(id); }

}  // namespace quern::loom
