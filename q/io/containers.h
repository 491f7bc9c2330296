#pragma once
// Standard containers in object streams, nested to any depth: a u32 count, then each element
// (maps: key, then value) in iteration order. Elements are fixed-size values, strings, pairs,
// containers, shared pointers, polymorphic objects by pointer, or records with their own
// `write(OStream&) const` and `read(IStream&)`. Writers stop and readers stop at the first
// failure; what was read before it stays.
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "q/io/boost_registry.h"
#include "q/io/istream.h"
#include "q/io/object.h"
#include "q/io/ostream.h"
#include "q/io/ptr.h"
#include "q/io/ptr_io.h"
#include "q/io/value_traits.h"

namespace quern {
namespace io {

// A sequence count of this value says that the real count follows in the next word.
constexpr uint32_t kExtraCountMarker = 0xFFFFFFFEu;

namespace detail {

template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};

template <class T>
struct is_sequence : std::false_type {};
template <class T, class A>
struct is_sequence<std::vector<T, A>> : std::true_type {};
template <class T, class A>
struct is_sequence<std::list<T, A>> : std::true_type {};

template <class T>
struct is_set : std::false_type {};
template <class T, class C, class A>
struct is_set<std::set<T, C, A>> : std::true_type {};

template <class T>
struct is_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_map<std::map<K, V, C, A>> : std::true_type {};

template <class T>
struct is_shared_ptr : std::false_type {};
template <class T>
struct is_shared_ptr<boost::shared_ptr<T>> : std::true_type {};

template <class T>
struct is_ptr : std::false_type {};
template <class T>
struct is_ptr<Ptr<T>> : std::true_type {};

template <class T, class = void>
struct has_write : std::false_type {};
template <class T>
struct has_write<T, std::void_t<decltype(std::declval<const T&>().write(std::declval<OStream&>()))>>
    : std::true_type {};

template <class T, class = void>
struct has_read : std::false_type {};
template <class T>
struct has_read<T, std::void_t<decltype(std::declval<T&>().read(std::declval<IStream&>()))>>
    : std::true_type {};

// Small plain structs (two-int points and sizes) travel as their memory image.
template <class T>
constexpr bool is_image_value() {
  return std::is_class<T>::value && std::is_trivially_copyable<T>::value && !has_write<T>::value &&
         (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
}

template <class T>
struct dependent_false : std::false_type {};

template <class T>
void write_image(OStream& out, const T& value) {
  if constexpr (sizeof(T) == 1)
    out.write_int8(&value);
  else if constexpr (sizeof(T) == 2)
    out.write_int16(&value);
  else if constexpr (sizeof(T) == 4)
    out.write_int32(&value);
  else
    out.write_int64(&value);
}

template <class T>
void read_image(IStream& in, T& value) {
  if constexpr (sizeof(T) == 1)
    in.read_int8(&value);
  else if constexpr (sizeof(T) == 2)
    in.read_int16(&value);
  else if constexpr (sizeof(T) == 4)
    in.read_int32(&value);
  else
    in.read_int64(&value);
}

inline bool failed(const Stream& stream) { return (stream.state() & Stream::fail) != 0; }

// A count equal to the marker would read back wrongly, so stored counts stay below it.
constexpr uint64_t kLargestCount = kExtraCountMarker - 1;

// The count of a container, or a failed stream when it cannot be stored. False after a
// failure.
bool write_count(OStream& out, uint64_t count);
// The stored count (0 after a failure); sequences also understand the extra-count marker.
uint32_t read_count(IStream& in, bool sequence);

}  // namespace detail

template <class T>
void write_element(OStream& out, const T& value);
template <class T>
void read_element(IStream& in, T& value);

// The count the caller gives, then each element of the range.
template <class It>
void write_range(OStream& out, It first, It last, uint64_t count) {
  if (!detail::write_count(out, count)) return;
  for (; first != last; ++first) {
    // Through the value type, so the bits of a std::vector<bool> arrive as bools.
    write_element<typename std::iterator_traits<It>::value_type>(out, *first);
    if (detail::failed(out)) return;
  }
}

// The count, then per entry the key and the value.
template <class It>
void write_map_range(OStream& out, It first, It last, uint64_t count) {
  if (!detail::write_count(out, count)) return;
  for (; first != last; ++first) {
    write_element(out, first->first);
    if (detail::failed(out)) return;
    write_element(out, first->second);
    if (detail::failed(out)) return;
  }
}

// Sequences: each element is default-constructed, appended and read in place; the element
// whose read failed stays.
template <class T, class A>
void read_vector(IStream& in, std::vector<T, A>& values) {
  values.clear();
  const uint32_t count = detail::read_count(in, true);
  if (count == 0) return;
  values.reserve(IStream::reservable(count, sizeof(T)));
  for (uint32_t i = 0; i < count; ++i) {
    if constexpr (std::is_same<T, bool>::value) {
      bool value = false;
      read_element(in, value);
      values.push_back(value);
    } else {
      values.emplace_back();
      read_element(in, values.back());
    }
    if (detail::failed(in)) return;
  }
}

template <class T, class A>
void read_list(IStream& in, std::list<T, A>& values) {
  values.clear();
  const uint32_t count = detail::read_count(in, true);
  for (uint32_t i = 0; i < count; ++i) {
    values.emplace_back();
    read_element(in, values.back());
    if (detail::failed(in)) return;
  }
}

// Each element is read into a temporary and inserted when it arrived whole.
template <class T, class C, class A>
void read_set(IStream& in, std::set<T, C, A>& values) {
  values.clear();
  const uint32_t count = detail::read_count(in, false);
  for (uint32_t i = 0; i < count; ++i) {
    T value{};
    read_element(in, value);
    if (detail::failed(in)) return;
    values.insert(std::move(value));
  }
}

// A key stored twice keeps its later value; text-to-text maps keep the earlier one.
template <class K, class V, class C, class A>
void read_map(IStream& in, std::map<K, V, C, A>& values) {
  values.clear();
  const uint32_t count = detail::read_count(in, false);
  for (uint32_t i = 0; i < count; ++i) {
    K key{};
    V value{};
    read_element(in, key);
    read_element(in, value);
    if (detail::failed(in)) return;
    if constexpr (std::is_same<K, std::string>::value && std::is_same<V, std::string>::value) {
      values.emplace(std::move(key), std::move(value));
    } else {
      auto it = values.find(key);
      if (it == values.end()) {
        values.emplace(std::move(key), std::move(value));
        continue;
      }
      // The value replaced may hold the only owner of objects that later records refer back
      // to: it stays with the stream until the stream is closed.
      if constexpr (!std::is_trivially_destructible<V>::value)
        in.boost_registry()->keep_(std::make_shared<V>(std::move(it->second)));
      it->second = std::move(value);
    }
  }
}

template <class T>
void write_element(OStream& out, const T& value) {
  if constexpr (is_stream_value<T>::value || std::is_same<T, std::string>::value ||
                std::is_same<T, std::wstring>::value) {
    out << value;
  } else if constexpr (detail::is_pair<T>::value) {
    write_element(out, value.first);
    write_element(out, value.second);
  } else if constexpr (detail::is_sequence<T>::value || detail::is_set<T>::value) {
    write_range(out, value.begin(), value.end(), value.size());
  } else if constexpr (detail::is_map<T>::value) {
    write_map_range(out, value.begin(), value.end(), value.size());
  } else if constexpr (detail::is_shared_ptr<T>::value) {
    write_shared_ptr(out, value);
  } else if constexpr (detail::is_ptr<T>::value) {
    write_ptr(out, value);
  } else if constexpr (std::is_pointer<T>::value &&
                       std::is_base_of<Object, std::remove_cv_t<std::remove_pointer_t<T>>>::value) {
    out.write_object(value, false);
  } else if constexpr (detail::has_write<T>::value) {
    value.write(out);
  } else if constexpr (detail::is_image_value<T>()) {
    detail::write_image(out, value);
  } else {
    static_assert(detail::dependent_false<T>::value, "no stored form for this element type");
  }
}

template <class T>
void read_element(IStream& in, T& value) {
  if constexpr (is_stream_value<T>::value || std::is_same<T, std::string>::value ||
                std::is_same<T, std::wstring>::value) {
    in >> value;
  } else if constexpr (detail::is_pair<T>::value) {
    read_element(in, const_cast<std::remove_const_t<typename T::first_type>&>(value.first));
    read_element(in, value.second);
  } else if constexpr (detail::is_map<T>::value) {
    read_map(in, value);
  } else if constexpr (detail::is_set<T>::value) {
    read_set(in, value);
  } else if constexpr (detail::is_sequence<T>::value) {
    if constexpr (std::is_same<T, std::list<typename T::value_type, typename T::allocator_type>>::value)
      read_list(in, value);
    else
      read_vector(in, value);
  } else if constexpr (detail::is_shared_ptr<T>::value) {
    read_shared_ptr(in, value);
  } else if constexpr (detail::is_ptr<T>::value) {
    read_ptr(in, value);
  } else if constexpr (std::is_pointer<T>::value && std::is_base_of<Object, std::remove_pointer_t<T>>::value) {
    value = read_object_as<std::remove_pointer_t<T>>(in);
  } else if constexpr (detail::has_read<T>::value) {
    value.read(in);
  } else if constexpr (detail::is_image_value<T>()) {
    detail::read_image(in, value);
  } else {
    static_assert(detail::dependent_false<T>::value, "no stored form for this element type");
  }
}

}  // namespace io
}  // namespace quern
