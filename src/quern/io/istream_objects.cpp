#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "q/allocator.h"
#include "q/io/factory.h"
#include "q/io/istream.h"
#include "q/io/object.h"
#include "q/io/registry.h"
#include "q/log.h"
#include "q/type_name.h"

namespace quern {
namespace io {

namespace {

// Raw blocks without a factory arrive in pieces before any storage is taken for them.
const size_t kBlockPiece = 64 * 1024;

// How deep object records may nest (an object whose body holds an object, and so on). A saved
// game nests about ten levels (game, farm, field, plant, product, ...); anything near this
// is a crafted file that would otherwise recurse until the stack is gone. A level costs under
// two kilobytes of stack even with the sanitizers, so 1000 levels stay within 2 MB of the
// thread's 8.
const int kMaxNesting = 1000;

// One level of nesting while an object's body is read.
class NestingLevel {
 public:
  explicit NestingLevel(int& depth) : depth_(depth) { ++depth_; }
  ~NestingLevel() { --depth_; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  int& depth_;
};

}  // namespace

Object* IStream::read_object(AbstractFactory* factory) {
  ObjectHeader header(factory, false);
  uint32_t key = 0;
  Object* object = nullptr;
  bool made = false;
  if (!ensure_registry().read_object_header(*this, &header, &key)) {
    object = static_cast<Object*>(header.object);
  } else {
    AbstractFactory* f = factory ? factory : header.factory;
    if (f && !f->makes_objects_()) {
      // A record naming a class of raw blocks: what its factory makes is no object.
      io_log_error().record() << "Factory `" << f->name() << "' makes no objects." << std::endl;
      add_state(fail);
    } else {
      object = f ? read_body_(f, key) : skip_body_(key);
    }
    made = object != nullptr;
  }
  last_key_value_ = key;
  last_made_value_ = made;
  return object;
}

void IStream::refuse_object_(Object* object, const std::string& expected) {
  io_log_error().record() << "Object of " << type_name(typeid(*object)) << " found where " << expected
                          << " was expected." << std::endl;
  if (last_made_value_) {
    ensure_registry().register_object(nullptr, last_key_value_, RecordKind::object(nullptr));
    last_made_value_ = false;
    delete object;
  }
  add_state(fail);
}

void IStream::refuse_count_block_() {
  if (good()) io_log_error().record() << "Shared object without its count block." << std::endl;
  add_state(fail);
}

Object* IStream::skip_body_(uint32_t key) {
  uint32_t length = 0;
  read_value_(&length, 4);
  if (state() & fail) return nullptr;
  const char* error = nullptr;
  if (!(flags() & object_lengths))
    error = "Failed to skip object.";
  else if (length == 0xFFFFFFFFu)
    error = "Data length is not available for skipping.";
  else if (!seek_by_(length, std::ios_base::in))
    error = "Seek failed while skipping data.";
  if (error) {
    io_log_error().record() << error << std::endl;
    add_state(fail);
    return nullptr;
  }
  // Later references to the skipped object read as null.
  ensure_registry().register_object(nullptr, key, RecordKind::object(nullptr));
  io_log_warning().record() << "Object skipped." << std::endl;
  add_state(skipped);
  return nullptr;
}

Object* IStream::read_body_(AbstractFactory* factory, uint32_t key) {
  const bool lengths = (flags() & object_lengths) != 0;
  uint32_t length = 0;
  if (lengths) {
    read_value_(&length, 4);
    if (state() & fail) return nullptr;
  }
  if (nesting_ >= kMaxNesting) {
    io_log_error().record() << "Objects nested deeper than " << kMaxNesting << " levels." << std::endl;
    add_state(fail);
    return nullptr;
  }
  NestingLevel level(nesting_);
  const int64_t start = lengths ? tell_(std::ios_base::in) : 0;
  const std::string name = factory->name();
  Object* object = static_cast<Object*>(factory->create());
  if (!object) {
    io_log_error().record() << "Factory `" << name << "' made no object." << std::endl;
    add_state(fail);
    return nullptr;
  }
  Registry& registry = ensure_registry();
  try {
    registry.register_object(object, key, RecordKind::object(factory));
  } catch (...) {
    factory->destroy(object);
    throw;
  }
  // Whatever throws from here on leaves the object with nobody: it goes, and so does its key.
  auto take_back = [&] {
    try {
      registry.forget_object(key);
    } catch (...) {
    }
    factory->destroy(object);
  };
  try {
    object->read(*this);
  } catch (...) {
    // Objects read inside it may have gone with it while their keys stay: nothing more is
    // read from this stream.
    mark_broken_();
    take_back();
    throw;
  }
  if (lengths) {
    const int64_t now = tell_(std::ios_base::in);
    if (now - start != static_cast<int64_t>(length)) {
      log_error.record() << "Object: " << name << " - "
                         << (now > start + static_cast<int64_t>(length) ? "loaded more than must"
                                                                        : "loaded less than must")
                         << std::endl;
      try {
        add_state(bad | fail);
      } catch (...) {
        take_back();
        throw;
      }
    }
  }
  return object;
}

void* IStream::read_block(AbstractFactory* factory) {
  ObjectHeader header(factory, true);
  uint32_t key = 0;
  last_key_value_ = 0;
  last_made_value_ = false;
  Registry& registry = ensure_registry();
  const bool body = registry.read_object_header(*this, &header, &key);
  last_key_value_ = key;
  if (!body) return header.object;
  AbstractFactory* f = factory ? factory : header.factory;
  uint32_t size = 0;
  read_value_(&size, 4);
  if (state() & fail) return nullptr;

  if (f) {
    // The bytes go straight into what the factory made, so they must be exactly its block.
    if (f->block_size() == 0 || size != f->block_size()) {
      io_log_error().record() << "Invalid block size (" << size << ") for factory `" << f->name() << "'."
                              << std::endl;
      add_state(fail);
      return nullptr;
    }
    void* memory = f->create();
    bool loaded = false;
    try {
      loaded = memory && good() && read_bytes(memory, size);
    } catch (...) {
      f->destroy(memory);
      throw;
    }
    if (loaded) {
      registry.register_object(memory, key, RecordKind::block_for(factory));
      last_made_value_ = true;
      return memory;
    }
    f->destroy(memory);
    return nullptr;
  }

  if (!good()) return nullptr;
  std::vector<char> data;
  size_t done = 0;
  while (done < size) {
    const size_t piece = std::min<size_t>(size - done, std::max(kBlockPiece, done));
    data.resize(done + piece);
    if (!read_bytes(data.data() + done, static_cast<unsigned>(piece))) return nullptr;
    done += piece;
  }
  void* memory = Allocator::allocate(size);
  if (size) std::memcpy(memory, data.data(), size);
  try {
    registry.register_object(memory, key, RecordKind::block_for(factory));
  } catch (...) {
    Allocator::deallocate(memory);
    throw;
  }
  last_made_value_ = true;
  return memory;
}

}  // namespace io
}  // namespace quern
