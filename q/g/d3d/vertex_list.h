#pragma once
// A growing array of vertices that keeps its first 100 in place, so that the polygons of single
// draws and the clipper's passes never touch the heap.
#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace quern::g::d3d {

template <class V>
class VertexList {
 public:
  static constexpr uint32_t kInPlace = 100;

  VertexList() = default;
  VertexList(const VertexList& other) { *this = other; }
  VertexList& operator=(const VertexList& other) {
    if (this == &other) return *this;
    count_ = 0;
    reserve(other.count_);
    std::copy(other.data_, other.data_ + other.count_, data_);
    count_ = other.count_;
    return *this;
  }
  ~VertexList() { free_heap_(); }

  void push_back(const V& vertex) {
    if (count_ == capacity_) {
      // Doubled past 2^31 the capacity would wrap to 0.
      if (capacity_ > UINT32_MAX / 2) throw std::length_error("VertexList: too many vertices");
      grow_(capacity_ * 2);
    }
    data_[count_++] = vertex;
  }
  void reserve(uint32_t n) {
    if (n > capacity_) grow_(n);
  }
  // The storage stays.
  void clear() { count_ = 0; }

  uint32_t size() const { return count_; }
  uint32_t capacity() const { return capacity_; }
  bool empty() const { return count_ == 0; }
  V* data() { return data_; }
  const V* data() const { return data_; }
  V& operator[](uint32_t i) { return data_[i]; }
  const V& operator[](uint32_t i) const { return data_[i]; }
  V* begin() { return data_; }
  V* end() { return data_ + count_; }
  const V* begin() const { return data_; }
  const V* end() const { return data_ + count_; }
  bool in_place() const { return data_ == in_place_; }

 private:
  void grow_(uint32_t capacity) {
    V* block = new V[capacity];
    std::copy(data_, data_ + count_, block);
    free_heap_();
    data_ = block;
    capacity_ = capacity;
  }
  void free_heap_() {
    if (data_ != in_place_) delete[] data_;
  }

  uint32_t count_ = 0;
  uint32_t capacity_ = kInPlace;
  V* data_ = in_place_;
  V in_place_[kInPlace];
};

}  // namespace quern::g::d3d
