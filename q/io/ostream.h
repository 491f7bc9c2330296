#pragma once
// The output object stream: raw values, strings, object records and raw blocks.
#include <string>
#include <typeinfo>

#include "q/io/stream.h"
#include "q/io/value_traits.h"
#include "q/type_name.h"

namespace quern {
namespace io {

class Object;

class OStream : public virtual Stream {
 public:
  // Detached until `open`.
  OStream();
  // Over a plain buffer; the registry, when given, stays the caller's.
  explicit OStream(std::streambuf* buffer, Registry* registry = nullptr);
  ~OStream() override;

  // Over a buffer that names itself; resets the stream like the constructor.
  void open(StreamBufEx* buffer, Registry* registry = nullptr);
  void close();

  // The 21-byte header: "quern::io::Stream" and the flags word. A buffer that cannot tell
  // its position gets no object lengths, so its flags word reads 0.
  void write_header();

  // Hands the bytes to the buffer; a short write adds eof|fail. Zero bytes always succeed.
  bool write_bytes(const void* data, unsigned n);

  // Fixed-size values as their little-endian image. On a stream that is not good nothing is
  // written and no bit is set.
  template <class T>
  void write_int8(const T* value) {
    static_assert(sizeof(T) == 1, "one-byte value expected");
    write_value_(value, 1);
  }
  template <class T>
  void write_int16(const T* value) {
    static_assert(sizeof(T) == 2, "two-byte value expected");
    write_value_(value, 2);
  }
  // `long` and `unsigned long` are stored as 4 bytes; a value that does not fit them fails
  // the stream instead of losing its high half.
  template <class T>
  void write_int32(const T* value) {
    static_assert(stored_size<T>() == 4, "four-byte value expected");
    write_fixed_(*value);
  }
  // 64-bit values are io::int64 or io::uint64 (a host `long` is stored as 4 bytes).
  template <class T>
  void write_int64(const T* value) {
    static_assert(stored_size<T>() == 8, "eight-byte value expected");
    write_value_(value, 8);
  }
  void write_int8(const void* value) { write_value_(value, 1); }
  void write_int32(const void* value) { write_value_(value, 4); }
  void write_int64(const void* value) { write_value_(value, 8); }

  // u32 byte count, then the bytes. A length that reads back as the empty marker
  // (0xFFFFFFFF or more) fails the stream instead.
  void write_string(const char* text, unsigned length);
  void write_string(const std::string& text);
  // u32 count of UTF-16 units, then 2 bytes per unit. Units above 0xFFFF become surrogate
  // pairs (counted as two).
  void write_wstring(const wchar_t* text, unsigned length);
  void write_wstring(const std::wstring& text);

  // One object record under the class name given; `unique` marks an object reachable from
  // nowhere else (no identity is kept). A null object writes a null record.
  void write_object(const Object* object, const char* factory_name, bool unique);
  // The same under the object's registered dynamic type name (T's own when null).
  template <class T>
  void write_object(const T* object, bool unique) {
    const std::string name = object ? type_name(typeid(*object)) : type_name(typeid(T));
    write_object(static_cast<const Object*>(object), name.c_str(), unique);
  }

  // One raw block record; `data` is also its identity. Blocks carry no body length.
  void write_block(const void* data, unsigned size, const char* type_name, bool unique);

  template <class T, class = std::enable_if_t<is_stream_value<T>::value>>
  OStream& operator<<(const T& value) {
    static_assert(has_stream_size<T>(), "no stored form for this size");
    write_fixed_(value);
    return *this;
  }
  OStream& operator<<(const std::string& text) {
    write_string(text);
    return *this;
  }
  OStream& operator<<(const std::wstring& text) {
    write_wstring(text);
    return *this;
  }

 private:
  // Insertion of a fixed-size value; true when the bytes went out.
  bool write_value_(const void* value, unsigned n);
  template <class T>
  void write_fixed_(const T& value) {
    if constexpr (is_host_long<T>())
      write_long_(value);
    else
      write_value_(&value, sizeof(T));
  }
  void write_long_(long value);
  void write_long_(unsigned long value);
  void fail_long_too_wide_(const char* value_text);
  // Writes the body with its u32 length in front, patched after the body is out.
  void write_body_with_length_(const Object* object);
  void fail_too_long_();
};

}  // namespace io
}  // namespace quern
