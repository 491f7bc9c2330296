#pragma once
// The per-stream table that keeps objects held by boost::shared_ptr shared across a stream:
// object address -> the boost pointer and the engine pointer that carries its count block.
// A stream makes it on first use and deletes it when it is closed or destroyed.
#include <memory>

#include <boost/shared_ptr.hpp>

#include "q/io/ptr.h"

namespace quern {
namespace io {
namespace stream {

class BoostRegistry {
 public:
  BoostRegistry();
  BoostRegistry(const BoostRegistry&) = delete;
  BoostRegistry& operator=(const BoostRegistry&) = delete;
  // Each entry gives back its block's holder only: the use it took is never returned, so
  // the table never destroys an object. Boost pointers are released as usual.
  virtual ~BoostRegistry();

  // The engine pointer of an object; empty when the object has no entry.
  template <class T>
  Ptr<T> find_refs(const void* object) const {
    const Entry* entry = find_(object);
    if (!entry || !entry->refs) return Ptr<T>();
    return Ptr<T>(static_cast<T*>(entry->object), entry->refs);
  }

  // The boost pointer of an object; empty when the object has no entry.
  template <class T>
  boost::shared_ptr<T> find_shared(const void* object) const {
    const Entry* entry = find_(object);
    return entry ? boost::static_pointer_cast<T>(entry->shared) : boost::shared_ptr<T>();
  }

  // Inserts or replaces the entry of an object.
  template <class T>
  void add(const void* object, const boost::shared_ptr<T>& shared, const Ptr<T>& refs) {
    add_(object, shared, refs.get(), refs.refs());
  }

  // Keeps a value the reader let go of (a map entry whose key came again) until the stream is
  // closed: records read later may still refer back to the objects it holds.
  void keep_(std::shared_ptr<void> value);

  struct Entry {
    boost::shared_ptr<void> shared;
    void* object;
    PtrRefs* refs;
  };

 private:
  const Entry* find_(const void* object) const;
  void add_(const void* object, const boost::shared_ptr<void>& shared, void* pointer, PtrRefs* refs);

  struct Entries;
  std::unique_ptr<Entries> entries_;
};

}  // namespace stream
}  // namespace io
}  // namespace quern
