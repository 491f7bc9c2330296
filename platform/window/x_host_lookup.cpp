#include "platform/window/x_host_lookup.h"

#include <netdb.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::window {

namespace {

std::atomic<XHostLookup> installed_lookup{nullptr};

// Shared with the lookup's thread, which outlives the wait when the lookup hangs.
struct PendingLookup {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  addrinfo* found = nullptr;
};

}  // namespace

void set_x_host_lookup(XHostLookup lookup) { installed_lookup = lookup; }

addrinfo* x_host_lookup_within(const std::string& host, const std::string& service, const addrinfo& hints,
                               std::chrono::steady_clock::time_point deadline, bool& late) {
  late = false;
  XHostLookup lookup = installed_lookup.load();
  if (!lookup) lookup = ::getaddrinfo;
  const auto pending = std::make_shared<PendingLookup>();
  try {
    // Everything it touches is its own copy or the shared state: the wait may have long ended.
    std::thread([pending, lookup, host, service, hints] {
      addrinfo* found = nullptr;
      if (lookup(host.c_str(), service.c_str(), &hints, &found) != 0) found = nullptr;
      const std::lock_guard<std::mutex> hold(pending->mutex);
      if (pending->abandoned) {
        if (found) ::freeaddrinfo(found);
        return;
      }
      pending->found = found;
      pending->done = true;
      pending->finished.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  std::unique_lock<std::mutex> hold(pending->mutex);
  if (!pending->finished.wait_until(hold, deadline, [&] { return pending->done; })) {
    pending->abandoned = true;
    late = true;
    return nullptr;
  }
  return pending->found;
}

}  // namespace platform::window
