#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "win32/errors.h"
#include "win32/threads.h"

namespace {
// As many slots as Windows offers a process.
constexpr DWORD kSlots = 1088;

// A slot's generation is odd while it is allocated. Every allocation starts a new generation,
// so values a thread stored under an earlier one read as null, as a fresh slot does on Windows,
// and reads need no lock.
struct Slots {
  std::mutex lock;  // serialises allocation and freeing
  std::array<std::atomic<uint32_t>, kSlots> generation{};
};

Slots& slots() {
  static Slots* s = new Slots;
  return *s;
}

struct Value {
  void* value = nullptr;
  uint32_t generation = 0;
};
thread_local std::vector<Value> t_values;

// The slot's live generation, or 0 when the index is not allocated.
uint32_t live_generation_(DWORD index) {
  if (index >= kSlots) return 0;
  const uint32_t g = slots().generation[index].load(std::memory_order_acquire);
  return (g & 1) ? g : 0;
}
}  // namespace

DWORD TlsAlloc() {
  Slots& s = slots();
  std::lock_guard<std::mutex> g(s.lock);
  for (DWORD i = 0; i < kSlots; ++i) {
    if ((s.generation[i].load() & 1) == 0) {
      s.generation[i].fetch_add(1, std::memory_order_release);
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  Slots& s = slots();
  std::lock_guard<std::mutex> g(s.lock);
  if (index >= kSlots || (s.generation[index].load() & 1) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s.generation[index].fetch_add(1, std::memory_order_release);
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  const uint32_t generation = live_generation_(index);
  if (!generation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A successful read clears the last error, so callers can tell a stored null from a failure.
  SetLastError(ERROR_SUCCESS);
  if (index >= t_values.size()) return nullptr;
  const Value& v = t_values[index];
  return v.generation == generation ? v.value : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  const uint32_t generation = live_generation_(index);
  if (!generation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index >= t_values.size()) t_values.resize(index + 1);
  t_values[index] = Value{value, generation};
  return TRUE;
}
