#pragma once
// The per-stream bookkeeping of object records: identities read and written, factories read
// and class names written, and the two forms of factory records.
#include <cstdint>
#include <memory>
#include <string>

namespace quern {

class AbstractFactory;

namespace io {

class IStream;
class OStream;

// What a record header read gives its reader.
struct ObjectHeader {
  ObjectHeader(AbstractFactory* factory, bool block) : factory(factory), block(block) {}

  // A back reference's target: an io::Object* for object records, the memory of a block.
  void* object = nullptr;
  // Preset by the caller, or the factory the record names.
  AbstractFactory* factory;
  // The caller reads a raw block, not an object.
  bool block;
};

// What a record was first read as. A back reference is handed only to a reader that asks for
// the same again: raw bytes taken for an object, a block of another factory, or a count
// block of another object would be misread, overrun or owned twice.
struct RecordKind {
  // An object made by the factory given (null: a skipped object).
  static RecordKind object(const AbstractFactory* made_by) { return RecordKind{false, made_by, nullptr}; }
  // A block read for a reader with this factory (null: raw storage).
  static RecordKind block_for(const AbstractFactory* reader);

  bool block;
  // Objects: the factory that made it. Blocks: the kind the reader's factory names for its
  // blocks (AbstractFactory::block_kind_), null for raw storage.
  const void* reader;
  // Blocks that belong to one object (count blocks): that object.
  const void* owner;
};

class Registry {
 public:
  // Identities are stored as 4 bytes.
  static constexpr int key_size = 4;
  // Record markers; the one written is `object_marker`.
  static constexpr uint32_t plain_marker = 0xFFFFFF00u;
  static constexpr uint32_t object_marker = 0xFFFFFF01u;
  static constexpr uint32_t short_marker = 0xFFFFFF02u;
  // Keys with a meaning of their own.
  static constexpr uint32_t null_key = 0;
  static constexpr uint32_t unique_key = 1;

  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  virtual ~Registry();

  virtual void clear() = 0;
  virtual void clear_objects() = 0;
  // Ids of class names start again at 1.
  virtual void clear_factories() = 0;
  // Marker, key, reserved word and, when a body must follow, the factory record. True when
  // the caller writes the body. Identities are mapped to 32-bit keys, never to addresses.
  virtual bool write_object_header(OStream& stream, const void* identity, const char* factory_name,
                                   bool unique) = 0;
  // True when a body follows; `key` receives the record's key.
  virtual bool read_object_header(IStream& stream, ObjectHeader* header, uint32_t* key) = 0;
  // Remembers what was read for a key, and as what (key 1 is never kept); null marks a
  // skipped object.
  virtual void register_object(void* object, uint32_t key, const RecordKind& kind) = 0;
  virtual void forget_object(uint32_t key) = 0;
  // Reads a record header and its factory record, creating nothing; false for a null record.
  virtual bool peek_object_header(IStream& stream) = 0;
  // Notes that the object read under the key is now owned through a count block; false when
  // it already was (a second block would make a second owner). Keys not kept answer true.
  virtual bool count_object_(uint32_t key) = 0;
};

class BasicRegistry : public Registry {
 public:
  BasicRegistry();
  ~BasicRegistry() override;

  void clear() override;
  void clear_objects() override;
  void clear_factories() override;
  bool write_object_header(OStream& stream, const void* identity, const char* factory_name,
                           bool unique) override;
  bool read_object_header(IStream& stream, ObjectHeader* header, uint32_t* key) override;
  void register_object(void* object, uint32_t key, const RecordKind& kind) override;
  void forget_object(uint32_t key) override;
  bool peek_object_header(IStream& stream) override;
  bool count_object_(uint32_t key) override;

  // The factory record of each form.
  virtual bool write_factory(OStream& stream, const char* name) = 0;
  virtual AbstractFactory* read_factory(IStream& stream, bool log_missing) = 0;

 protected:
  // The id a name was written under; 0 when it was not written yet.
  uint32_t written_name_id_(const std::string& name) const;
  uint32_t written_name_count_() const;
  void add_written_name_(const std::string& name);
  uint32_t factories_read_count_() const;
  // Entry id-1; null for an unknown name.
  AbstractFactory* factory_read_(uint32_t id) const;
  // Reads a class name of length n, looks its factory up and appends it to the factories
  // read (null when unknown).
  AbstractFactory* read_factory_name_(IStream& stream, uint32_t n, bool log_missing);
  // Logs the bad id and fails the stream.
  void report_invalid_id_(IStream& stream, uint32_t id);

 private:
  bool read_header_words_(IStream& stream, uint32_t* key);

  struct Tables;
  std::unique_ptr<Tables> tables_;
};

// The factory record of streams with the header: a new name as 0, length, bytes; a known
// one as its id.
class Registry2 : public BasicRegistry {
 public:
  bool write_factory(OStream& stream, const char* name) override;
  AbstractFactory* read_factory(IStream& stream, bool log_missing) override;
};

// The factory record of legacy streams: a new name as length, bytes; a known one as 0, id.
class Registry1 : public BasicRegistry {
 public:
  bool write_factory(OStream& stream, const char* name) override;
  AbstractFactory* read_factory(IStream& stream, bool log_missing) override;
};

}  // namespace io
}  // namespace quern
