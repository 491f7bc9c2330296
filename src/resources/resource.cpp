/*
 * Keeps reload callbacks under increasing ids and polls a file's write time, calling on_changed
 * when it differs from the remembered one.
 */
#include "q/resources/resource.h"

#include "q/file.h"

namespace quern {
namespace resources {

int Resource::add_reload_listener(std::function<void()> callback) {
  int id = next_listener_id++;
  reload_listeners[id] = std::move(callback);
  return id;
}

void Resource::remove_reload_listener(int id) { reload_listeners.erase(id); }

void Resource::notify_reloaded() {
  for (auto& listener : reload_listeners) {
    if (!listener.second) throw std::bad_function_call();
    listener.second();
  }
}

void FileWatcher::SetPath(const std::string& newPath) {
  path = newPath;
  if (!path.empty()) last_write_time = file_write_time(path.c_str());
}

void FileWatcher::Check() {
  if (path.empty()) return;
  uint64_t time = file_write_time(path.c_str());
  if (time == last_write_time) return;
  // Stored before the callback runs, so a callback that throws is not run again for the same write
  // time.
  last_write_time = time;
  if (!on_changed) throw std::bad_function_call();
  on_changed();
}

}  // namespace resources
}  // namespace quern
