#pragma once
// The unnamed factory a shared pointer's reader hands to read_block: it makes the control
// block of the object just read, and the count block's bytes land in its use field.
#include <cstddef>
#include <type_traits>

#include "q/io/factory.h"
#include "q/io/ptr.h"

namespace quern {

// The kind every count block shares.
inline const void* refs_count_block_kind() {
  static const char kind = 0;
  return &kind;
}

template <class T>
class RefsIoFactory : public AbstractFactory {
 public:
  explicit RefsIoFactory(T* object) : AbstractFactory(nullptr), object_(object) {}

  void* allocate() override { return ::operator new(sizeof(PtrRefsImpl<T*>)); }

  // A block that owns the object, with no owner yet; the address of its use field.
  void* create() override {
    auto* refs = new PtrRefsImpl<T*>(object_);
    made_ = refs;
    return refs->use_field();
  }

  // The block this factory made and nobody owns yet goes without the object: the object
  // stays with the stream's tables and whoever reads it next. Any other block is released
  // like a pointer's reset.
  void destroy(void* use) override {
    if (!use) return;
    PtrRefs* refs = PtrRefs::of_use_field(use);
    if (refs == made_) {
      made_ = nullptr;
      static_cast<PtrRefsImpl<T*>*>(refs)->detach();
      refs->destroy();
      return;
    }
    refs->release();
  }

  void uninitialized_copy(void*, const void*) override { throw_factory_copy_unsupported_(name()); }

  // A count is one 4-byte word.
  size_t block_size() const override { return sizeof(PtrRefsData::use); }

  // Count blocks, whichever reader made them and through whichever class of the object: one
  // object is often held as its base class in one record and as itself in another.
  const void* block_kind_() const override { return refs_count_block_kind(); }
  // A count block counts one object: another object's reader cannot take it. The object is
  // known by its whole address, the same through every class it is read as.
  const void* block_owner_() const override {
    if constexpr (std::is_polymorphic_v<T>)
      return dynamic_cast<const void*>(object_);
    else
      return object_;
  }

  // The block made by create(), while nobody else has it.
  PtrRefs* made() const { return made_; }

 private:
  T* object_;
  PtrRefs* made_ = nullptr;
};

}  // namespace quern
