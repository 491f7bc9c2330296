#pragma once
// Kernel objects behind HANDLE values: files, threads, events, mutexes, mappings, searches.
// A HANDLE is a pointer to one of these; CloseHandle releases it through its virtual destructor.
#include <atomic>

#include "win32/base.h"

namespace platform {

class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  // Waitable objects override these; a plain object is never signalled.
  virtual bool waitable() const { return false; }

  void add_ref() { refs_.fetch_add(1); }
  // Drops one reference and deletes the object on the last one.
  void release() {
    if (refs_.fetch_sub(1) == 1) delete this;
  }

 private:
  std::atomic<int> refs_{1};
};

// The handle's object, or null for null and INVALID_HANDLE_VALUE; the caller checks the type.
inline KernelObject* handle_object(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  return static_cast<KernelObject*>(h);
}

template <class T>
T* handle_as(HANDLE h) {
  return dynamic_cast<T*>(handle_object(h));
}

inline HANDLE make_handle(KernelObject* o) { return static_cast<HANDLE>(o); }

}  // namespace platform

BOOL CloseHandle(HANDLE h);
BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options);
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
