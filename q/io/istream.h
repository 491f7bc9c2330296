#pragma once
// The input object stream: raw values, strings, object records and raw blocks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "q/io/stream.h"
#include "q/io/value_traits.h"

namespace quern {

class AbstractFactory;

namespace io {

class Object;
class Registry1;

class IStream : public virtual Stream {
 public:
  // Detached until `open`.
  IStream();
  // Over a plain buffer; the registry, when given, stays the caller's.
  explicit IStream(std::streambuf* buffer, Registry* registry = nullptr);
  ~IStream() override;

  // Over a buffer that names itself; resets the stream like the constructor.
  void open(StreamBufEx* buffer, Registry* registry = nullptr);
  // The legacy registry this stream made stays until the next header read.
  void close();

  // Reads the header when there is one. Without it the stream is legacy: read from where it
  // began, without object lengths, with legacy factory records.
  void read_header();

  // Reads exactly n bytes; a short read adds eof|fail. Returns whether all arrived.
  bool read_bytes(void* data, unsigned n);

  // Fixed-size values. On a stream that is not good, `fail` is added and the destination is
  // left as it was.
  template <class T>
  void read_int8(T* value) {
    static_assert(sizeof(T) == 1, "one-byte value expected");
    read_one_(value);
  }
  template <class T>
  void read_int16(T* value) {
    static_assert(sizeof(T) == 2, "two-byte value expected");
    read_value_(value, 2);
  }
  // `long` and `unsigned long` are stored as 4 bytes and sign- or zero-extended.
  template <class T>
  void read_int32(T* value) {
    static_assert(stored_size<T>() == 4, "four-byte value expected");
    read_fixed_(value);
  }
  // 64-bit values are io::int64 or io::uint64 (a host `long` is stored as 4 bytes).
  template <class T>
  void read_int64(T* value) {
    static_assert(stored_size<T>() == 8, "eight-byte value expected");
    read_value_(value, 8);
  }
  void read_int8(void* value) { read_value_(value, 1); }
  void read_int32(void* value) { read_value_(value, 4); }
  void read_int64(void* value) { read_value_(value, 8); }

  // A length of 0xFFFFFFFF reads as an empty text. Long texts arrive in pieces, so a corrupt
  // length fails at the end of the data instead of reserving its size first.
  void read_string(std::string& text);
  // UTF-16 units, one per wchar_t.
  void read_wstring(std::wstring& text);

  // One object record. A given factory overrides the class named in the stream. Returns a
  // new object (the caller owns it), the object read earlier under the same identity, or
  // null (null record, skipped class, failure).
  Object* read_object(AbstractFactory* factory = nullptr);
  // One raw block record: memory from the factory, or from quern::Allocator when there is
  // none; the block read earlier under the same identity; or null. A factory takes only
  // blocks of its own block_size().
  void* read_block(AbstractFactory* factory);

  // Reads one object record that the reader has no use for: an object it made is destroyed
  // at once, and later references to it read as null.
  void read_and_drop_object();

  // Versioned readers that meet a record without a version marker read the marker's bytes
  // again as data: the buffer moves back n bytes, only when there is a buffer and the stream
  // is not bad. A buffer that cannot move back fails the stream, so nothing is read out of
  // place. True when the stream moved back.
  bool step_back(unsigned n);

  // The record the last read_object or read_block call read: its key, and whether the call
  // made what it returned (false for back references, nulls and failures). For readers that
  // must take back what a record made.
  uint32_t last_key_() const { return last_key_value_; }
  bool last_made_() const { return last_made_value_; }
  // Refuses an object of the wrong class: fails the stream and, when the last record made
  // it, destroys it and makes later references to its key read as null.
  void refuse_object_(Object* object, const std::string& expected);
  // A shared object arrived without its count block: fails the stream.
  void refuse_count_block_();

  // How many elements of a stored count to reserve before reading them: the count itself up
  // to a bound, so a corrupt count cannot allocate before the data runs out.
  static size_t reservable(uint32_t count, size_t element_size);

  template <class T, class = std::enable_if_t<is_stream_value<T>::value>>
  IStream& operator>>(T& value) {
    static_assert(has_stream_size<T>(), "no stored form for this size");
    read_fixed_(&value);
    return *this;
  }
  IStream& operator>>(std::string& text) {
    read_string(text);
    return *this;
  }
  IStream& operator>>(std::wstring& text) {
    read_wstring(text);
    return *this;
  }

 private:
  // Extraction of a fixed-size value; true when it arrived.
  bool read_value_(void* value, unsigned n);
  template <class T>
  void read_fixed_(T* value) {
    if constexpr (is_host_long<T>()) {
      std::conditional_t<std::is_signed<T>::value, int32_t, uint32_t> stored = 0;
      if (read_value_(&stored, 4)) *value = stored;
    } else if constexpr (sizeof(T) == 1) {
      read_one_(value);
    } else {
      read_value_(value, sizeof(T));
    }
  }
  // One byte; a bool becomes true for any byte but 0.
  template <class T>
  void read_one_(T* value) {
    if constexpr (std::is_same<T, bool>::value) {
      unsigned char byte = 0;
      if (read_value_(&byte, 1)) *value = byte != 0;
    } else {
      read_value_(value, 1);
    }
  }
  // Reads up to n bytes and returns how many arrived: fewer adds eof, none adds eof|fail.
  unsigned read_some_(void* data, unsigned n);
  // sgetn without touching the state; the count that arrived.
  unsigned read_some_quietly_(void* data, unsigned n);
  Object* read_body_(AbstractFactory* factory, uint32_t key);
  Object* skip_body_(uint32_t key);
  void drop_legacy_registry_();

  Registry1* legacy_registry_ = nullptr;
  // Object bodies being read, one inside the other.
  int nesting_ = 0;
  uint32_t last_key_value_ = 0;
  bool last_made_value_ = false;
};

}  // namespace io
}  // namespace quern
