#pragma once
// Kernel objects behind HANDLE values: files, threads, events, mutexes, mappings, searches.
// A HANDLE is a pointer to one of these; CloseHandle releases it through its virtual destructor.
// Every live object is known to the registry, so a stale or made-up handle is refused with
// ERROR_INVALID_HANDLE instead of being dereferenced.
#include <atomic>
#include <utility>

#include "win32/base.h"
#include "win32/handles.h"

namespace platform {

class KernelObject {
 public:
  KernelObject();
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject();

  // Waitable objects override these; a plain object is never signalled.
  virtual bool waitable() const { return false; }
  // Both run with wait_mutex() held (platform/waits.h). signaled_for answers whether a wait by
  // the given thread would be satisfied now; acquire_for takes the object for that thread once
  // its wait is satisfied (an auto-reset event resets, a mutex gains its owner) and answers
  // true when it took an abandoned mutex.
  virtual bool signaled_for(DWORD thread_id) const { return false; }
  virtual bool acquire_for(DWORD thread_id) { return false; }

  // References keep the object alive; open handles are the references that make its HANDLE
  // value usable. The layer's own references (a running thread's, a mutex owner's) are not
  // handles, so a closed handle is refused even while the object lives on.
  void add_ref() { refs_.fetch_add(1); }
  // Adds a reference unless the object is already on its way out.
  bool try_add_ref();
  // Drops one reference and deletes the object on the last one.
  void release() {
    if (refs_.fetch_sub(1) == 1) delete this;
  }
  // As release, but on the last reference what the object holds is let go first and the errno of
  // a failure comes back (0 otherwise): a file whose close fails.
  int release_reporting();
  // A new handle to the object: one more reference, one more open handle.
  void add_handle() {
    add_ref();
    handles_.fetch_add(1);
  }
  // Turns a reference the caller holds into an open handle.
  void ref_to_handle() { handles_.fetch_add(1); }
  // Closes one handle and drops its reference; false when no handle was open.
  bool close_handle();
  bool has_handles() const { return handles_.load() > 0; }

 protected:
  // Lets go of what the object holds, once, before the last reference deletes it by
  // release_reporting; the errno of a failure, else 0. A destructor lets go of what is still held.
  virtual int let_go() { return 0; }

 private:
  std::atomic<int> refs_{1};
  std::atomic<int> handles_{1};  // a new object comes with its creator's handle
};

// The handle's live object, or null for null, pseudo-handles, closed and unknown handles. The
// pointer stays valid only while the caller's handle stays open; use ref_handle across threads.
KernelObject* handle_object(HANDLE h);

template <class T>
T* handle_as(HANDLE h) {
  return dynamic_cast<T*>(handle_object(h));
}

inline HANDLE make_handle(KernelObject* o) { return static_cast<HANDLE>(o); }

// A counted reference held for the length of a call, so a CloseHandle on another thread cannot
// free the object under it.
template <class T>
class ObjectRef {
 public:
  ObjectRef() = default;
  // Adopts one reference the caller already holds.
  explicit ObjectRef(T* adopted) : p_(adopted) {}
  ObjectRef(const ObjectRef& o) : p_(o.p_) {
    if (p_) p_->add_ref();
  }
  ObjectRef(ObjectRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ObjectRef& operator=(ObjectRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ObjectRef() {
    if (p_) p_->release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Gives up the reference without releasing it.
  T* detach() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

// A reference to the handle's live object when it is a T, else an empty reference.
ObjectRef<KernelObject> ref_handle_object(HANDLE h);

template <class T>
ObjectRef<T> ref_handle(HANDLE h) {
  ObjectRef<KernelObject> o = ref_handle_object(h);
  T* t = dynamic_cast<T*>(o.get());
  if (!t) return ObjectRef<T>();
  o.detach();
  return ObjectRef<T>(t);
}

// The pseudo-handles; they name the caller and are never objects.
bool is_current_process_handle(HANDLE h);
bool is_current_thread_handle(HANDLE h);

}  // namespace platform
