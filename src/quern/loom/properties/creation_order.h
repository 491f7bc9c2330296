#pragma once
// Sets, holders and listeners are ordered by when they were made: a fixed order that does not
// change from run to run the way object addresses do.
#include <atomic>
#include <cstdint>

namespace quern::properties {

inline uint64_t next_creation_number() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

// Orders pointers to objects that keep their creation number in `creation_number()`.
template <class T>
struct ByCreation {
  bool operator()(const T* a, const T* b) const { return a->creation_number() < b->creation_number(); }
};

}  // namespace quern::properties
