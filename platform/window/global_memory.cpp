// Global memory blocks. A handle is the block's record; handles of freed blocks are refused.
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "win32/errors.h"
#include "win32/global_memory.h"

namespace {

struct Block {
  std::vector<uint8_t> bytes;
  int locks = 0;
};

struct Blocks {
  std::mutex lock;
  std::set<Block*> live;
};

// Allocated once and not destroyed, so the lock and the set still work for calls made while the
// process shuts down.
Blocks& blocks() {
  static Blocks* b = new Blocks;
  return *b;
}

// The caller must hold the lock. The handle is only compared with live addresses and not
// dereferenced, so a stale one can be tested.
Block* find_(HGLOBAL h) {
  Block* b = static_cast<Block*>(h);
  return blocks().live.count(b) ? b : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
  auto* b = new Block;
  // Always zeroed; a zero-sized block still has an address to lock.
  b->bytes.reserve(bytes ? bytes : 1);
  b->bytes.assign(bytes, 0);
  std::lock_guard<std::mutex> g(blocks().lock);
  blocks().live.insert(b);
  return b;
}

LPVOID GlobalLock(HGLOBAL h) {
  std::lock_guard<std::mutex> g(blocks().lock);
  Block* b = find_(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++b->locks;
  // The pointer stays valid until GlobalFree, since bytes is not resized after GlobalAlloc.
  return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL h) {
  std::lock_guard<std::mutex> g(blocks().lock);
  Block* b = find_(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (b->locks > 0) --b->locks;
  // After two locks, the first unlock returns TRUE and the second FALSE. ERROR_SUCCESS tells that
  // FALSE from the one for a bad handle.
  if (b->locks == 0) SetLastError(ERROR_SUCCESS);
  return b->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL h) {
  std::lock_guard<std::mutex> g(blocks().lock);
  Block* b = find_(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->bytes.size();
}

// Returns null on success and the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL h) {
  std::lock_guard<std::mutex> g(blocks().lock);
  Block* b = find_(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  blocks().live.erase(b);
  delete b;
  return nullptr;
}
