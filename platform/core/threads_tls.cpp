#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "win32/errors.h"
#include "win32/threads.h"

namespace {
// As many slots as Windows offers a process.
constexpr DWORD kTlsSlots = 1088;

// A slot's generation is odd while it is allocated. Every allocation starts a new generation,
// so values a thread stored under an earlier one read as null, as a fresh slot does on Windows,
// and reads need no lock.
struct TlsSlots {
  std::mutex lock;  // serialises allocation and freeing
  std::array<std::atomic<uint32_t>, kTlsSlots> generation{};
};

TlsSlots& tls_slots() {
  static TlsSlots* s = new TlsSlots;
  return *s;
}

struct TlsValue {
  void* value = nullptr;
  uint32_t generation = 0;
};
thread_local std::vector<TlsValue> t_tls_values;

// The slot's live generation, or 0 when the index is not allocated.
uint32_t live_generation_(DWORD index) {
  if (index >= kTlsSlots) return 0;
  const uint32_t g = tls_slots().generation[index].load(std::memory_order_acquire);
  return (g & 1) ? g : 0;
}
}  // namespace

DWORD TlsAlloc() {
  TlsSlots& s = tls_slots();
  std::lock_guard<std::mutex> g(s.lock);
  for (DWORD i = 0; i < kTlsSlots; ++i) {
    if ((s.generation[i].load() & 1) == 0) {
      s.generation[i].fetch_add(1, std::memory_order_release);
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  TlsSlots& s = tls_slots();
  std::lock_guard<std::mutex> g(s.lock);
  if (index >= kTlsSlots || (s.generation[index].load() & 1) == 0) {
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
  if (index >= t_tls_values.size()) return nullptr;
  const TlsValue& v = t_tls_values[index];
  return v.generation == generation ? v.value : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  const uint32_t generation = live_generation_(index);
  if (!generation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index >= t_tls_values.size()) t_tls_values.resize(index + 1);
  t_tls_values[index] = TlsValue{value, generation};
  return TRUE;
}
