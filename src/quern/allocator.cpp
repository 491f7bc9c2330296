/*
 * Routes allocation through a stack of allocators, linked by next_, with the newest on top.
 * Constructing one makes it current and destroying it brings back its predecessor, so they must be
 * destroyed in reverse order. A block must be freed while the allocator that supplied it is
 * current.
 */
#include "q/allocator.h"

#include <new>

#include "q/exception.h"

namespace quern {

class DefaultAllocator : public Allocator {
 public:
  DefaultAllocator() : Allocator(DefaultTag()) {}

 protected:
  void* allocate_(size_t size) override { return ::operator new(size, std::nothrow); }
  void deallocate_(void* p) override { ::operator delete(p); }
};

namespace {

// Null stands for the default allocator, so the pointer is right before any constructor runs.
Allocator* g_current = nullptr;

Allocator& default_allocator() {
  static DefaultAllocator* a = new DefaultAllocator;
  return *a;
}

}  // namespace

// Leaves the stack alone: calling current() here would re-enter default_allocator() while its
// static is still being built.
Allocator::Allocator(DefaultTag) : next_(nullptr) {}

Allocator::Allocator() : next_(&current()) { g_current = this; }

Allocator::~Allocator() {
  if (next_) g_current = next_;
}

Allocator& Allocator::current() { return g_current ? *g_current : default_allocator(); }

void* Allocator::allocate(size_t size) {
  void* p = current().allocate_(size);
  if (!p) {
    Exception e("Allocator: Memory allocation failed.");
    throw_reported(ThrowSite{__FILE__, 25, "quern::Allocator::allocate"}, e);
  }
  return p;
}

void Allocator::deallocate(void* p) { current().deallocate_(p); }

}  // namespace quern
