#pragma once
// The engine's reference-counted pointer. Its control block counts the owners of the object
// (use) and the parties that keep the block itself alive (holders; every owner is one), so a
// table can keep a block without keeping the object.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "q/checked_deleter.h"

namespace quern {

struct PtrRefsData {
  int use = 0;
  int holders = 0;
};

class PtrRefs : public PtrRefsData {
 public:
  PtrRefs() = default;
  PtrRefs(const PtrRefs&) = delete;
  PtrRefs& operator=(const PtrRefs&) = delete;

  // Destroys the object owned; use reached 0.
  virtual void dispose() = 0;
  // Deletes this block; holders reached 0.
  virtual void destroy() = 0;
  virtual ~PtrRefs();

  void add_owner() {
    ++use;
    ++holders;
  }
  // Gives back one owner: the object goes when use drops to 0 or below, the block when
  // holders does. Returns the use count left.
  int release();
  // Gives back a holder that owns nothing.
  void release_holder();

  // The block whose use field is at this address (the identity of a count block).
  static PtrRefs* of_use_field(void* use) {
    return static_cast<PtrRefs*>(reinterpret_cast<PtrRefsData*>(use));
  }
  void* use_field() { return &static_cast<PtrRefsData*>(this)->use; }
};

template <class P, class D = CheckedDeleter<std::remove_pointer_t<P>>>
class PtrRefsImpl;

template <class T, class D>
class PtrRefsImpl<T*, D> : public PtrRefs {
 public:
  explicit PtrRefsImpl(T* pointer) : pointer_(pointer) {}

  void dispose() override {
    if (pointer_) {
      T* p = pointer_;
      pointer_ = nullptr;
      deleter_(p);
    }
  }
  void destroy() override { delete this; }

  T* pointer() const { return pointer_; }
  // Forgets the object without destroying it.
  void detach() { pointer_ = nullptr; }

 private:
  T* pointer_;
  D deleter_;
};

template <class T>
class Ptr {
 public:
  Ptr() = default;
  // Takes the object with a new block (use 1, holders 1).
  explicit Ptr(T* object) { reset(object); }
  // Shares a block that owns the object.
  Ptr(T* object, PtrRefs* refs) { reset(object, refs); }
  Ptr(const Ptr& other) : pointer_(other.pointer_), refs_(other.refs_) {
    if (refs_) refs_->add_owner();
  }
  template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
  Ptr(const Ptr<U>& other) : pointer_(other.get()), refs_(other.refs()) {
    if (refs_) refs_->add_owner();
  }
  Ptr(Ptr&& other) noexcept : pointer_(other.pointer_), refs_(other.refs_) {
    other.pointer_ = nullptr;
    other.refs_ = nullptr;
  }
  ~Ptr() { reset(); }

  Ptr& operator=(Ptr other) noexcept {
    swap(other);
    return *this;
  }

  // Gives up this owner and empties the pointer.
  void reset() { release(); }
  // The same; returns the use count left (0 when the pointer was empty).
  int release() {
    PtrRefs* refs = refs_;
    pointer_ = nullptr;
    refs_ = nullptr;
    return refs ? refs->release() : 0;
  }
  // Nothing when the object is the one held. Otherwise the current one is given up and the
  // object taken: sharing the given block, or with a new one.
  void reset(T* object, PtrRefs* refs = nullptr) {
    if (object == pointer_) return;
    release();
    if (!object) return;
    if (refs) {
      refs->add_owner();
    } else {
      try {
        refs = new PtrRefsImpl<T*>(object);
      } catch (...) {
        CheckedDeleter<T>()(object);
        throw;
      }
      refs->use = 1;
      refs->holders = 1;
    }
    pointer_ = object;
    refs_ = refs;
  }

  void swap(Ptr& other) noexcept {
    std::swap(pointer_, other.pointer_);
    std::swap(refs_, other.refs_);
  }

  T* get() const { return pointer_; }
  T& operator*() const { return *pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  PtrRefs* refs() const { return refs_; }
  int use_count() const { return refs_ ? refs_->use : 0; }

 private:
  T* pointer_ = nullptr;
  PtrRefs* refs_ = nullptr;
};

template <class T, class U>
bool operator==(const Ptr<T>& a, const Ptr<U>& b) {
  return a.get() == b.get();
}
template <class T, class U>
bool operator!=(const Ptr<T>& a, const Ptr<U>& b) {
  return a.get() != b.get();
}

}  // namespace quern
