#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/threads_internal.h"
#include "platform/instance_lock.h"
#include "platform/text.h"
#include "platform/waits.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace platform {

namespace {

class NamedObject;

// Process-local names of events and mutexes. An entry dies with its last handle.
struct Names {
  std::mutex lock;
  std::map<std::u16string, NamedObject*> objects;
};

Names& names() {
  static Names* n = new Names;
  return *n;
}

class NamedObject : public KernelObject {
 public:
  ~NamedObject() override {
    if (name_.empty()) return;
    Names& n = names();
    std::lock_guard<std::mutex> g(n.lock);
    auto it = n.objects.find(name_);
    if (it != n.objects.end() && it->second == this) n.objects.erase(it);
  }
  bool waitable() const override { return true; }
  std::u16string name_;
};

class EventObject : public NamedObject {
 public:
  EventObject(bool manual, bool signalled) : manual(manual), signalled(signalled) {}
  bool signaled_for(DWORD) const override { return signalled; }
  bool acquire_for(DWORD) override {
    if (!manual) signalled = false;
    return false;
  }
  const bool manual;
  bool signalled;  // guarded by wait_mutex()
};

class MutexObject;
// The mutexes the calling thread owns, one reference each. A plain pointer, so it is still
// there whatever order the thread's other locals die in.
thread_local std::vector<MutexObject*>* t_owned = nullptr;

class MutexObject : public NamedObject {
 public:
  bool signaled_for(DWORD thread) const override { return owner == 0 || owner == thread; }
  bool acquire_for(DWORD thread) override {
    if (owner == thread) {
      ++count;
      return false;
    }
    owner = thread;
    count = 1;
    add_ref();
    if (!t_owned) t_owned = new std::vector<MutexObject*>;
    t_owned->push_back(this);
    const bool was_abandoned = abandoned;
    abandoned = false;
    return was_abandoned;
  }
  // Guarded by wait_mutex().
  DWORD owner = 0;
  DWORD count = 0;
  bool abandoned = false;
  // A named mutex is visible to the user's other processes as well.
  std::unique_ptr<InstanceLock> instance_lock;
};

// Finds or makes the named object. make() builds a fresh one; T is the kind the caller wants.
template <class T, class Make>
HANDLE create_named_(const std::u16string& name, Make make) {
  // The calling thread needs its record before it can own anything (its end abandons).
  current_thread_object();
  if (name.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  if (name.empty()) {
    T* t = make();
    SetLastError(ERROR_SUCCESS);
    return make_handle(t);
  }
  KernelObject* existing = nullptr;
  {
    Names& n = names();
    std::lock_guard<std::mutex> g(n.lock);
    auto it = n.objects.find(name);
    if (it != n.objects.end() && it->second->try_add_ref()) {
      existing = it->second;
    } else {
      T* t = make();
      t->name_ = name;
      n.objects[name] = t;
      SetLastError(ERROR_SUCCESS);
      return make_handle(t);
    }
  }
  // Released outside the name lock: the last reference runs the destructor, which takes it.
  if (dynamic_cast<T*>(existing)) {
    existing->ref_to_handle();
    SetLastError(ERROR_ALREADY_EXISTS);
    return make_handle(existing);
  }
  existing->release();
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

std::u16string name_of_(LPCSTR name) { return name ? cp1251_to_utf16(name) : std::u16string(); }
std::u16string name_of_(LPCWSTR name) { return name ? std::u16string(name) : std::u16string(); }

HANDLE create_event_(BOOL manual_reset, BOOL initial_state, const std::u16string& name) {
  return create_named_<EventObject>(name, [&] { return new EventObject(manual_reset, initial_state); });
}

HANDLE create_mutex_(BOOL initial_owner, const std::u16string& name) {
  // An existing mutex is answered as it is; ownership is asked only of a new one.
  bool elsewhere = false;
  HANDLE h = create_named_<MutexObject>(name, [&] {
    MutexObject* m = new MutexObject;
    if (!name.empty()) {
      m->instance_lock.reset(new InstanceLock(name));
      elsewhere = m->instance_lock->held_elsewhere();
    }
    if (initial_owner) {
      std::lock_guard<std::mutex> g(wait_mutex());
      m->acquire_for(GetCurrentThreadId());
    }
    return m;
  });
  // Another process made it first: Windows hands out a handle and says the name existed.
  if (h && elsewhere) SetLastError(ERROR_ALREADY_EXISTS);
  return h;
}

BOOL set_event_(HANDLE event, bool state) {
  ObjectRef<EventObject> e = ref_handle<EventObject>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(wait_mutex());
  e->signalled = state;
  if (state) notify_waiters_locked();
  return TRUE;
}

}  // namespace

void abandon_owned_mutexes() {
  std::vector<MutexObject*>* owned = t_owned;
  if (!owned) return;
  t_owned = nullptr;
  {
    std::lock_guard<std::mutex> g(wait_mutex());
    for (MutexObject* m : *owned) {
      m->owner = 0;
      m->count = 0;
      m->abandoned = true;
    }
    notify_waiters_locked();
  }
  for (MutexObject* m : *owned) m->release();
  delete owned;
}

}  // namespace platform

using platform::KernelObject;
using platform::ObjectRef;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  return platform::create_event_(manual_reset, initial_state, platform::name_of_(name));
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCWSTR name) {
  return platform::create_event_(manual_reset, initial_state, platform::name_of_(name));
}

BOOL SetEvent(HANDLE event) { return platform::set_event_(event, true); }
BOOL ResetEvent(HANDLE event) { return platform::set_event_(event, false); }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
  return platform::create_mutex_(initial_owner, platform::name_of_(name));
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCWSTR name) {
  return platform::create_mutex_(initial_owner, platform::name_of_(name));
}

BOOL ReleaseMutex(HANDLE mutex) {
  ObjectRef<platform::MutexObject> m = platform::ref_handle<platform::MutexObject>(mutex);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const DWORD me = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> g(platform::wait_mutex());
    if (m->owner != me) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--m->count > 0) return TRUE;
    m->owner = 0;
    auto& owned = *platform::t_owned;
    owned.erase(std::find(owned.begin(), owned.end(), m.get()));
    platform::notify_waiters_locked();
  }
  // The ownership's reference; ours still holds the object.
  m->release();
  return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Declared before the lock, so the references go after it is released.
  std::vector<ObjectRef<KernelObject>> refs;
  for (DWORD i = 0; i < count; ++i) {
    ObjectRef<KernelObject> o;
    if (platform::is_current_thread_handle(objects[i])) {
      o = ObjectRef<KernelObject>(platform::thread_from_handle(objects[i]).detach());
    } else {
      o = platform::ref_handle_object(objects[i]);
    }
    if (!o || !o->waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (wait_all) {
      for (const auto& r : refs) {
        if (r.get() == o.get()) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
    refs.push_back(std::move(o));
  }
  platform::current_thread_object();
  const DWORD me = GetCurrentThreadId();
  DWORD result = WAIT_TIMEOUT;
  auto ready = [&] {
    if (wait_all) {
      for (const auto& r : refs) {
        if (!r->signaled_for(me)) return false;
      }
      result = WAIT_OBJECT_0;
      for (DWORD i = 0; i < count; ++i) {
        if (refs[i]->acquire_for(me) && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + i;
      }
      return true;
    }
    for (DWORD i = 0; i < count; ++i) {
      if (refs[i]->signaled_for(me)) {
        result = (refs[i]->acquire_for(me) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
        return true;
      }
    }
    return false;
  };
  std::unique_lock<std::mutex> lock(platform::wait_mutex());
  return platform::wait_locked(lock, ready, timeout_ms) ? result : WAIT_TIMEOUT;
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeout_ms) {
  return WaitForMultipleObjects(1, &object, FALSE, timeout_ms);
}
