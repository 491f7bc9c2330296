#pragma once
// Which C++ types an object stream moves as raw fixed-size values, and how wide each is
// stored. wchar_t and long double differ in size from the system's own, so they never reach a
// stream as values.
#include <cstdint>
#include <type_traits>

namespace quern {
namespace io {

// Values travel as their memory image, which is the stored little-endian form only here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "object streams need a little-endian host");

// A stored 64-bit integer. std::int64_t is `long` on this host, and a stored `long` is 4 bytes
// as the format fixes it, so 64-bit values are named through these.
using int64 = long long;
using uint64 = unsigned long long;

template <class T>
struct is_stream_value
    : std::integral_constant<bool, (std::is_arithmetic<T>::value || std::is_enum<T>::value) &&
                                       !std::is_same<T, wchar_t>::value &&
                                       !std::is_same<T, long double>::value> {};

// `long` and `unsigned long` are 8 bytes here but 4 in every stored format.
template <class T>
constexpr bool is_host_long() {
  return std::is_same<std::remove_cv_t<T>, long>::value || std::is_same<std::remove_cv_t<T>, unsigned long>::value;
}

// The stored width of a value; 0 when it has no stored form. Enums are 4 bytes.
template <class T>
constexpr unsigned stored_size() {
  if constexpr (is_host_long<T>()) return 4;
  if constexpr (std::is_enum<T>::value) return sizeof(T) == 4 ? 4 : 0;
  return (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8) ? sizeof(T) : 0;
}

template <class T>
constexpr bool has_stream_size() {
  return stored_size<T>() != 0;
}

}  // namespace io
}  // namespace quern
