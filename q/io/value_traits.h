#pragma once
// Which C++ types an object stream moves as raw fixed-size values. wchar_t and long double
// differ in size from the system's own, so they never reach a stream as values.
#include <cstdint>
#include <type_traits>

namespace quern {
namespace io {

// Values travel as their memory image, which is the stored little-endian form only here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "object streams need a little-endian host");

template <class T>
struct is_stream_value
    : std::integral_constant<bool, (std::is_arithmetic<T>::value || std::is_enum<T>::value) &&
                                       !std::is_same<T, wchar_t>::value &&
                                       !std::is_same<T, long double>::value> {};

// Enums are 4 bytes in every stored format.
template <class T>
constexpr bool has_stream_size() {
  return std::is_enum<T>::value ? sizeof(T) == 4
                                : sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8;
}

}  // namespace io
}  // namespace quern
