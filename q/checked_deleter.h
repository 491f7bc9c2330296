#pragma once

namespace quern {

// Deletes through the object's virtual destructor; a null pointer is left alone.
template <class T>
struct CheckedDeleter {
  void operator()(T* p) const {
    if (p) delete p;
  }
};

}  // namespace quern
