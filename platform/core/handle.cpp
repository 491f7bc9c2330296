#include "platform/handle.h"

#include "win32/errors.h"

namespace {
// Pseudo-handles as Windows hands them out: never closed, never dereferenced.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}  // namespace

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }

BOOL CloseHandle(HANDLE h) {
  if (h == kCurrentThread) return TRUE;
  platform::KernelObject* o = platform::handle_object(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  o->release();
  return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD) {
  platform::KernelObject* o = platform::handle_object(source);
  if (!o || !target) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  o->add_ref();
  *target = source;
  return TRUE;
}
