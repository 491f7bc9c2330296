/*
 * Keeps the tables that let a stream store an object once and refer back to it by key. On writing,
 * an address gets a key; its first record carries a factory and asks for a body, later ones end
 * after the header words. On reading, a header yields either the object registered under its key
 * or a factory, with which the caller makes the object and registers it in turn. Factory names
 * written and factories read are numbered from 1, in order of arrival.
 */
#include "q/io/registry.h"

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "q/exception.h"
#include "q/io/factory.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/registry_errors.h"
#include "q/log.h"

namespace quern {
namespace io {

Registry::~Registry() = default;

RecordKind RecordKind::block_for(const AbstractFactory* reader) {
  // Without a reader both pointers are null, which is what marks a raw block.
  return RecordKind{true, reader ? reader->block_kind_() : nullptr, reader ? reader->block_owner_() : nullptr};
}

namespace {

// Whether a back reference to what was read as `first` may be handed to the reader of the
// header: blocks only to a reader of the same kind (and owner); objects to any reader that
// names no factory of its own (it checks the class), else only to the one that made them.
bool same_kind(const RecordKind& first, const ObjectHeader& header) {
  if (first.block != header.block) return false;
  if (!header.block) return !header.factory || header.factory == first.reader;
  const RecordKind wanted = RecordKind::block_for(header.factory);
  // Compares what the factories report, not the factories themselves, so two different ones match
  // when their kind and owner are the same.
  return wanted.reader == first.reader && wanted.owner == first.owner;
}

const char* kind_text(const RecordKind& kind) {
  if (!kind.block) return "an object";
  // The owner is tested first, since a count block may have a reader as well.
  if (kind.owner) return "a count block";
  return kind.reader ? "a factory block" : "a raw block";
}

}  // namespace

// The first two tables serve reading and the rest writing. The two sides share no entries, so a
// key read never clashes with a key given out.
struct BasicRegistry::Tables {
  struct Read {
    void* object;
    RecordKind kind;
    // The object is owned through a count block.
    bool counted;
  };
  // An entry may hold a null object, for a record that was skipped or dropped; references to it
  // read as null.
  std::unordered_map<uint32_t, Read> objects_read;
  std::vector<AbstractFactory*> factories_read;
  // Identities written get keys from a counter, never from their addresses.
  std::unordered_map<const void*, uint32_t> keys;
  // Kept apart from keys, because an identity gets its key before its header is out. Only an
  // identity whose header was written in full is entered here.
  std::unordered_set<const void*> objects_written;
  std::map<std::string, uint32_t> names_written;
  // The first key has to stay clear of null_key and unique_key, which have meanings of their own.
  uint32_t next_key = 2;

  uint32_t key_of(const void* identity) {
    auto it = keys.find(identity);
    if (it != keys.end()) return it->second;
    // The counter wraps to 0 once 0xFFFFFFFF has been given out, so 0 means that no key is left.
    // Identities that already have a key were found above and can still be written.
    if (next_key == 0) {
      // Past 0xFFFFFFFF keys would repeat and turn new objects into back references.
      QUERN_THROW(Exception("Too many objects in one object stream."));
    }
    const uint32_t key = next_key++;
    keys.emplace(identity, key);
    return key;
  }
};

BasicRegistry::BasicRegistry() : tables_(new Tables) {}

BasicRegistry::~BasicRegistry() = default;

void BasicRegistry::clear() {
  clear_objects();
  clear_factories();
}

void BasicRegistry::clear_objects() {
  tables_->objects_read.clear();
  tables_->keys.clear();
  tables_->objects_written.clear();
  // The same keys are now given to other objects, so a reader has to clear its objects at the same
  // place in the stream or it would take new ones for references.
  tables_->next_key = 2;
}

void BasicRegistry::clear_factories() {
  tables_->factories_read.clear();
  tables_->names_written.clear();
}

// True tells the caller to write a body. False covers a null, a back reference and a failed stream
// alike; only the stream's state tells the failure apart.
bool BasicRegistry::write_object_header(OStream& stream, const void* identity, const char* factory_name,
                                        bool unique) {
  // A null object is a null record even when marked unique: it has no body to write.
  const uint32_t key = !identity ? null_key : unique ? unique_key : tables_->key_of(identity);
  stream.write_int32(&object_marker);
  stream.write_int32(&key);
  if (stream.state() & Stream::fail) return false;
  // Written for nulls and references too, as the reader expects this word after each object_marker
  // record's key.
  const uint32_t reserved = 0;
  stream.write_int32(&reserved);
  if (stream.state() & Stream::fail) return false;
  if (!identity) return false;
  if (!unique && tables_->objects_written.count(identity)) return false;
  if (!write_factory(stream, factory_name)) return false;
  // Entered before the caller writes the body, so an object that leads back to itself becomes a
  // reference instead of recursing without end.
  if (!unique) tables_->objects_written.insert(identity);
  return true;
}

bool BasicRegistry::read_header_words_(IStream& stream, uint32_t* key) {
  *key = 0;
  uint32_t word = 0;
  stream.read_int32(&word);
  if (stream.state() & Stream::fail) return false;
  // Anything from plain_marker to short_marker counts as a marker, so the key of a record without
  // one must lie outside that range.
  if (word < plain_marker || word > short_marker) {
    // A record without marker: the word read is its key.
    *key = word;
    return true;
  }
  stream.read_int32(key);
  if (stream.state() & Stream::fail) return false;
  // Records with another marker have no reserved word; reading one there would swallow the start
  // of what follows.
  if (word == object_marker) {
    uint32_t reserved = 0;
    stream.read_int32(&reserved);
  }
  return true;
}

// True tells the caller to read a body. On false, header->object is set only for a back reference,
// so a null record and a failure are told apart by the stream's state.
bool BasicRegistry::read_object_header(IStream& stream, ObjectHeader* header, uint32_t* key) {
  if (!read_header_words_(stream, key)) return false;
  if (*key == null_key) return false;
  if (*key != unique_key) {
    auto it = tables_->objects_read.find(*key);
    if (it != tables_->objects_read.end()) {
      // A null entry passes whatever kind is asked for, since there is no object that could be of
      // the wrong one.
      if (it->second.object && !same_kind(it->second.kind, *header)) {
        io_log_error().record() << "Invalid reference (" << *key << ") to "
                                << kind_text(it->second.kind) << " while loading "
                                << kind_text(header->block ? RecordKind::block_for(header->factory)
                                                           : RecordKind::object(header->factory))
                                << "." << std::endl;
        stream.add_state(Stream::fail);
        return false;
      }
      header->object = it->second.object;
      return false;
    }
  }
  // Read even when the caller brought a factory, because its bytes stand between the header and
  // the body. The caller's factory still wins.
  AbstractFactory* factory = read_factory(stream, header->factory == nullptr);
  if (!header->factory) header->factory = factory;
  return true;
}

// The position is not restored: the stream is left behind whatever was read, and going back is up
// to the caller.
bool BasicRegistry::peek_object_header(IStream& stream) {
  uint32_t key = 0;
  if (!read_header_words_(stream, &key) || key == null_key) return false;
  if (key != unique_key && tables_->objects_read.count(key)) return true;
  read_factory(stream, false);
  return true;
}

void BasicRegistry::register_object(void* object, uint32_t key, const RecordKind& kind) {
  // Unique objects all share this key and are never referred to again, so recording one would only
  // mix them up.
  if (key == unique_key) return;
  // Replaces an earlier entry, which is how a dropped object is turned into null; the counted mark
  // starts over as well.
  tables_->objects_read[key] = Tables::Read{object, kind, false};
}

bool BasicRegistry::count_object_(uint32_t key) {
  auto it = tables_->objects_read.find(key);
  // Nothing is recorded for such a key, so a second owner cannot be noticed and the call passes.
  // For a recorded key the first call returns true and the next one false.
  if (key == unique_key || it == tables_->objects_read.end()) return true;
  if (it->second.counted) return false;
  it->second.counted = true;
  return true;
}

void BasicRegistry::forget_object(uint32_t key) {
  if (key == unique_key) return;
  // Unlike registering null, this makes the key unknown again: a later record with it is read as a
  // new object.
  tables_->objects_read.erase(key);
}

uint32_t BasicRegistry::written_name_id_(const std::string& name) const {
  auto it = tables_->names_written.find(name);
  // 0 can stand for a name not yet written because ids start at 1.
  return it == tables_->names_written.end() ? 0 : it->second;
}

uint32_t BasicRegistry::written_name_count_() const {
  return static_cast<uint32_t>(tables_->names_written.size());
}

void BasicRegistry::add_written_name_(const std::string& name) {
  // With two names held, a new one gets 3. A name already present keeps its id, as emplace does
  // not replace it.
  tables_->names_written.emplace(name, written_name_count_() + 1);
}

uint32_t BasicRegistry::factories_read_count_() const {
  return static_cast<uint32_t>(tables_->factories_read.size());
}

// The id must lie between 1 and factories_read_count_(); callers check it beforehand, as 0 or a
// larger one would index outside the vector.
AbstractFactory* BasicRegistry::factory_read_(uint32_t id) const { return tables_->factories_read[id - 1]; }

AbstractFactory* BasicRegistry::read_factory_name_(IStream& stream, uint32_t n, bool log_missing) {
  // The length comes from the stream, so the limit also bounds the allocation below.
  if (n == 0 || n > 4096) {
    io_log_error().record() << "Invalid factory name length (" << n << ")." << std::endl;
    InvalidFactoryNameLengthError cause(n);
    stream.add_state(Stream::fail, &cause);
    return nullptr;
  }
  // The extra zero byte ends the text. The name also stops at an earlier zero, should the stored
  // bytes contain one.
  std::vector<char> text(n + 1, 0);
  if (!stream.read_bytes(text.data(), n)) {
    io_log_error().record() << "Reading factory name failed." << std::endl;
    return nullptr;
  }
  const std::string name(text.data());
  AbstractFactory* factory = find_factory(name);
  // Entered even when null, so that the ids of later names still count from the right place.
  tables_->factories_read.push_back(factory);
  if (!factory && log_missing)
    io_log_warning().record() << "`" << name << "' factory not found." << std::endl;
  return factory;
}

void BasicRegistry::report_invalid_id_(IStream& stream, uint32_t id) {
  const uint32_t count = factories_read_count_();
  io_log_error().record() << "Invalid factory id (" << id << ") while loading object. There are " << count
                          << " factories loaded at the time." << std::endl;
  InvalidFactoryIdError cause(id, count);
  stream.add_state(Stream::fail, &cause);
}

}  // namespace io
}  // namespace quern
