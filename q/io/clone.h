#pragma once
// Deep copies through factories. One copy shares one identity map, so an object reached
// twice in the source graph is copied once; a copy started while another runs joins it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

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

  // The context of the copy running now; null when none runs.
  static CloneContext* current();

 private:
  friend class CloneScope;

  struct Map;
  std::unique_ptr<Map> map_;
  CloneContext* previous_ = nullptr;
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

}  // namespace quern
