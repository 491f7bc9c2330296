#include "platform/handle.h"

#include <unistd.h>

#include <mutex>
#include <unordered_set>

#include "core/threads_internal.h"
#include "win32/errors.h"

namespace {
// Pseudo-handles as Windows hands them out: never closed, never dereferenced.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

struct LiveObjects {
  std::mutex lock;
  std::unordered_set<const void*> set;
};

// Never destroyed, so objects that die during static destruction still find it.
LiveObjects& live() {
  static LiveObjects* l = new LiveObjects;
  return *l;
}
}  // namespace

namespace platform {

KernelObject::KernelObject() {
  LiveObjects& l = live();
  std::lock_guard<std::mutex> g(l.lock);
  l.set.insert(this);
}

KernelObject::~KernelObject() {
  LiveObjects& l = live();
  std::lock_guard<std::mutex> g(l.lock);
  l.set.erase(this);
}

bool KernelObject::try_add_ref() {
  int n = refs_.load();
  while (n > 0) {
    if (refs_.compare_exchange_weak(n, n + 1)) return true;
  }
  return false;
}

int KernelObject::release_reporting() {
  if (refs_.fetch_sub(1) != 1) return 0;
  const int error = let_go();
  delete this;
  return error;
}

bool KernelObject::close_handle() {
  int n = handles_.load();
  while (n > 0) {
    if (handles_.compare_exchange_weak(n, n - 1)) {
      release();
      return true;
    }
  }
  return false;
}

KernelObject* handle_object(HANDLE h) {
  if (h == nullptr || h == kCurrentProcess || h == kCurrentThread) return nullptr;
  LiveObjects& l = live();
  std::lock_guard<std::mutex> g(l.lock);
  if (!l.set.count(h)) return nullptr;
  KernelObject* o = static_cast<KernelObject*>(h);
  return o->has_handles() ? o : nullptr;
}

ObjectRef<KernelObject> ref_handle_object(HANDLE h) {
  if (h == nullptr || h == kCurrentProcess || h == kCurrentThread) return ObjectRef<KernelObject>();
  LiveObjects& l = live();
  std::lock_guard<std::mutex> g(l.lock);
  if (!l.set.count(h)) return ObjectRef<KernelObject>();
  KernelObject* o = static_cast<KernelObject*>(h);
  // The last reference may be going away on another thread; its destructor waits for our lock.
  if (!o->has_handles() || !o->try_add_ref()) return ObjectRef<KernelObject>();
  return ObjectRef<KernelObject>(o);
}

bool is_current_process_handle(HANDLE h) { return h == kCurrentProcess; }
bool is_current_thread_handle(HANDLE h) { return h == kCurrentThread; }

}  // namespace platform

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

BOOL CloseHandle(HANDLE h) {
  if (h == kCurrentThread) return TRUE;
  platform::ObjectRef<platform::KernelObject> o = platform::ref_handle_object(h);
  // Two threads closing one handle: only one of them finds it open.
  if (!o || !o->close_handle()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The last reference lets the object go here: a file whose close fails (a write the file
  // system could not finish) fails the call, its descriptor gone all the same.
  const int error = o.detach()->release_reporting();
  if (error != 0) {
    SetLastError(platform::win32_error_from_errno(error));
    return FALSE;
  }
  return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD) {
  // The current-thread pseudo-handle duplicates into a real handle other threads can use.
  platform::ObjectRef<platform::KernelObject> o =
      platform::is_current_thread_handle(source)
          ? platform::ObjectRef<platform::KernelObject>(platform::thread_from_handle(source).detach())
          : platform::ref_handle_object(source);
  if (!o || !target) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  o->add_handle();
  *target = platform::make_handle(o.get());
  return TRUE;
}
