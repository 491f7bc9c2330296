#pragma once
// Deep copies through factories. One copy shares one identity map, so an object reached
// twice in the source graph is copied once; a copy started while another runs joins it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include <boost/shared_ptr.hpp>

#include "q/type_name.h"

namespace quern {

class CloneContext {
 public:
  CloneContext();
  CloneContext(const CloneContext&) = delete;
  CloneContext& operator=(const CloneContext&) = delete;
  ~CloneContext();

  // The copy made of a source in this context; null when none was made.
  void* find(const void* source) const;
  void record(const void* source, void* copy);
  void forget(const void* source);

  // The owner of a copy held by shared pointers: copies of one source share one owner
  // block for as long as the context runs. Empty when none was kept.
  boost::shared_ptr<void> shared_copy(const void* source) const;
  void keep_shared(const void* source, const boost::shared_ptr<void>& copy);

  // The context of the copy running now; null when none runs.
  static CloneContext* current();

 private:
  friend class CloneScope;

  struct Map;
  std::unique_ptr<Map> map_;
  CloneContext* previous_ = nullptr;
};

// A context of its own for one copy, current while it lives; the one before comes back after,
// also when the copy throws. Owners that copy several parts of one scene open one, so that
// what the parts share stays shared in the copy.
class CloneScope {
 public:
  CloneScope();
  ~CloneScope();
  CloneScope(const CloneScope&) = delete;
  CloneScope& operator=(const CloneScope&) = delete;

  CloneContext context;
};

using TypeNameOf = std::function<std::string()>;

// Copies the source (the address of the whole object) within the context: finds the factory
// of its dynamic type, allocates, records source -> copy, then copies. Returns the copy's
// address. Throws FactoryExc when there is no factory or it cannot copy.
void* clone_object_(const void* source, const TypeNameOf& type_name_of, CloneContext& context);
// The copy of a referenced object: the one already made in the running copy, a new one
// within it, or a new one within a context of its own when no copy runs.
void* copy_object_(const void* source, const TypeNameOf& type_name_of);

// The same for a polymorphic object, returned as the same static type; null stays null.
template <class T>
T* copy_object(const T* source) {
  if (!source) return nullptr;
  const void* whole = dynamic_cast<const void*>(source);
  const std::ptrdiff_t offset =
      reinterpret_cast<const char*>(source) - static_cast<const char*>(whole);
  void* copy = copy_object_(whole, [source] { return type_name(typeid(*source)); });
  return reinterpret_cast<T*>(static_cast<char*>(copy) + offset);
}

// The copy of an object held by shared pointers. Within one running copy every holder of a
// source gets the same copy under one owner block, so what the source shared stays shared
// and is freed once; outside a running copy each call makes a copy of its own.
template <class T>
boost::shared_ptr<T> copy_shared(const boost::shared_ptr<T>& source) {
  if (!source) return boost::shared_ptr<T>();
  T* copy = copy_object(source.get());
  const void* whole = dynamic_cast<const void*>(source.get());
  CloneContext* running = CloneContext::current();
  if (running) {
    if (boost::shared_ptr<void> owner = running->shared_copy(whole)) return boost::shared_ptr<T>(owner, copy);
  }
  boost::shared_ptr<T> made(copy);
  if (running) running->keep_shared(whole, made);
  return made;
}

}  // namespace quern
