#pragma once
// The installable allocator of raw buffers. Allocators stack: constructing one makes it
// current, destroying it brings back the one before, so they must die in reverse order.
#include <cstddef>

namespace quern {

class Allocator {
 public:
  Allocator();
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;
  virtual ~Allocator();

  // Through the current allocator. A failed allocation is reported and thrown as
  // quern::Exception "Allocator: Memory allocation failed.".
  static void* allocate(size_t size);
  static void deallocate(void* p);

  // The allocator in use: the default one (global new and delete) until another is built.
  static Allocator& current();

 protected:
  virtual void* allocate_(size_t size) = 0;
  virtual void deallocate_(void* p) = 0;

 private:
  struct DefaultTag {};
  explicit Allocator(DefaultTag);
  friend class DefaultAllocator;

  Allocator* next_;
};

}  // namespace quern
