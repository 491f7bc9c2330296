#pragma once
// Shared pointers in object streams. A pointer is an object record followed by a count
// block: a raw block of type "long" whose identity is the control block and whose content is
// always 0. Each pointer read adds one owner, so the counts after reading equal the number
// of pointers read that share the object. Objects held by boost::shared_ptr keep one
// engine pointer in the stream's BoostRegistry, which carries their count block.
#include <string>
#include <typeinfo>

#include <boost/shared_ptr.hpp>

#include "q/io/boost_registry.h"
#include "q/io/istream.h"
#include "q/io/object.h"
#include "q/io/ostream.h"
#include "q/io/ptr.h"
#include "q/io/refs_io_factory.h"
#include "q/io/registry.h"
#include "q/log.h"
#include "q/type_name.h"

namespace quern {
namespace io {

// The type name of count blocks.
constexpr const char kCountBlockType[] = "long";

// One object record read as a T: null for a null record, a skipped class or a failure. An
// object of another class is refused (the stream fails) and yields null.
template <class T>
T* read_object_as(IStream& in, AbstractFactory* factory = nullptr) {
  Object* object = in.read_object(factory);
  if (!object) return nullptr;
  if (T* typed = dynamic_cast<T*>(object)) return typed;
  in.refuse_object_(object, type_name(typeid(T)));
  return nullptr;
}

// One object record for a caller that owns what it holds alone (a plain pointer member
// written unique). Only an object this record made is handed out, and it can no longer be
// taken by a shared pointer's count block; a back reference to one owned elsewhere fails the
// stream and yields null.
template <class T>
T* read_owned_object_as(IStream& in, AbstractFactory* factory = nullptr) {
  T* object = read_object_as<T>(in, factory);
  if (!object) return nullptr;
  if (in.last_made_()) {
    in.ensure_registry().count_object_(in.last_key_());
    return object;
  }
  io_log_error().record() << "Object owned elsewhere found where a new one was expected." << std::endl;
  in.add_state(Stream::fail);
  return nullptr;
}

template <class T>
void write_ptr(OStream& out, const Ptr<T>& pointer) {
  out.write_object(pointer.get(), false);
  PtrRefs* refs = pointer.refs();
  if (!refs) {
    out.write_block(nullptr, sizeof(PtrRefsData::use), kCountBlockType, false);
    return;
  }
  // The count is stored as 0 and the live count comes back, also when the write throws.
  const int use = refs->use;
  refs->use = 0;
  try {
    out.write_block(refs->use_field(), sizeof(PtrRefsData::use), kCountBlockType, false);
  } catch (...) {
    refs->use = use;
    throw;
  }
  refs->use = use;
}

template <class T>
void read_ptr(IStream& in, Ptr<T>& pointer) {
  T* object = read_object_as<T>(in);
  const bool object_made = object && in.last_made_();
  const uint32_t object_key = in.last_key_();
  RefsIoFactory<T> factory(object);
  void* use = nullptr;
  try {
    use = in.read_block(&factory);
  } catch (...) {
    // The object just made has no other owner.
    if (object_made) pointer.reset(object);
    throw;
  }
  PtrRefs* refs = use ? PtrRefs::of_use_field(use) : nullptr;
  if (refs && refs == factory.made()) {
    // A new block has no owner yet whatever the file holds: its stored count is always 0.
    refs->use = 0;
    refs->holders = 0;
    // It takes nothing when there is nothing to own (a skipped class), nor an object that
    // is owned through a block already: a second block would be a second owner. Later
    // references to it read as null.
    if (!object || !in.ensure_registry().count_object_(object_key)) {
      in.ensure_registry().register_object(nullptr, in.last_key_(), RecordKind::block_for(&factory));
      factory.destroy(use);
      refs = nullptr;
    }
  }
  if (object && !refs && !object_made) {
    // A shared object without its own count block: it has owners already, so taking it with
    // a block of our own would free it twice.
    pointer.reset();
    in.refuse_count_block_();
    return;
  }
  pointer.reset(object, refs);
}

// One pointer record the reader has no use for. An object or count block this record made is
// destroyed at once and later references to it read as null; one read earlier stays with its
// owners.
template <class T>
void read_and_drop_ptr(IStream& in) {
  T* object = read_object_as<T>(in);
  if (object && in.last_made_()) {
    in.ensure_registry().register_object(nullptr, in.last_key_(), RecordKind::object(nullptr));
    delete object;
    object = nullptr;
  }
  RefsIoFactory<T> factory(object);
  void* use = in.read_block(&factory);
  if (use && PtrRefs::of_use_field(use) == factory.made()) {
    in.ensure_registry().register_object(nullptr, in.last_key_(), RecordKind::block_for(&factory));
    factory.destroy(use);
  }
}

template <class T>
void write_shared_ptr(OStream& out, const boost::shared_ptr<T>& shared) {
  stream::BoostRegistry& table = *out.boost_registry();
  Ptr<T> refs = table.find_refs<T>(shared.get());
  if (!refs && shared) {
    refs.reset(shared.get());
    try {
      table.add(shared.get(), shared, refs);
    } catch (...) {
      // The block must not take the boost pointer's object with it.
      static_cast<PtrRefsImpl<T*>*>(refs.refs())->detach();
      throw;
    }
  }
  write_ptr(out, refs);
}

template <class T>
void read_shared_ptr(IStream& in, boost::shared_ptr<T>& shared) {
  Ptr<T> refs;
  read_ptr(in, refs);
  stream::BoostRegistry& table = *in.boost_registry();
  shared = table.find_shared<T>(refs.get());
  if (!shared && refs && refs.use_count() > 1) {
    // Engine pointers read earlier own the object through this block: a boost pointer of its
    // own would free it under them.
    refs.reset();
    in.refuse_count_block_();
    return;
  }
  if (!shared && refs) {
    shared.reset(refs.get());
    table.add(refs.get(), shared, refs);
  }
}

}  // namespace io
}  // namespace quern
