#pragma once
// Keyed tracks: an ordered set of (value, time) keys with the span they were made for, and a
// rule that gives the value at any time. Linear tracks blend the two keys around the time;
// discrete tracks hold each key's value until the next key.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "animation/key_values.h"
#include "q/io/istream.h"
#include "q/io/object.h"
#include "q/io/ostream.h"

namespace quern::g {

template <class T>
struct LinearKey {
  T value = T();
  float time = 0;
};

template <class T>
struct DiscreteKey {
  T value = T();
  float time = 0;
};

struct LinearFloatKey {
  float value = 0;
  float time = 0;
};

struct DiscreteFloatKey {
  float value = 0;
  float time = 0;
};

// Orders keys by time only: a key at a time already taken is not inserted.
struct KeyTimeLess {
  template <class K>
  bool operator()(const K& a, const K& b) const {
    return a.time < b.time;
  }
};

namespace detail {

// Reads the key count and the keys into the set; the key that does not arrive whole ends the
// reading and is not inserted.
template <class K>
void read_keys(io::IStream& stream, std::set<K, KeyTimeLess>& keys) {
  uint32_t count = 0;
  stream.read_int32(&count);
  if (stream.state() & io::Stream::fail) return;
  for (uint32_t i = 0; i < count; ++i) {
    K key;
    key_values::read(stream, key.value);
    stream.read_int32(&key.time);
    if (stream.state() & io::Stream::fail) return;
    // A key without a time cannot be ordered.
    if (std::isnan(key.time)) {
      stream.add_state(io::Stream::fail);
      return;
    }
    keys.insert(std::move(key));
  }
}

template <class K>
void write_keys(io::OStream& stream, const std::set<K, KeyTimeLess>& keys) {
  const uint32_t count = static_cast<uint32_t>(keys.size());
  stream.write_int32(&count);
  for (const K& key : keys) {
    if (stream.state() & io::Stream::fail) return;
    key_values::write(stream, key.value);
    stream.write_int32(&key.time);
  }
}

}  // namespace detail

// What linear and discrete tracks share: the stored span, the keys and the bracket lookup.
template <class K>
class KeyTrack : public io::Object {
 public:
  using Key = K;
  using Value = decltype(K::value);
  using Keys = std::set<K, KeyTimeLess>;

  // The span of the track as stored: it is set with the keys, never worked out from them.
  float start_time() const { return start_time_; }
  void set_start_time(float time) { start_time_ = time; }
  float end_time() const { return end_time_; }
  void set_end_time(float time) { end_time_ = time; }

  const Keys& keys() const { return keys_; }
  // False when a key of the same time is there already; that one stays.
  bool insert(const K& key) { return keys_.insert(key).second; }
  void clear_keys() { keys_.clear(); }

  // The bracket of keys around a time: (first key, none) before all keys, (last key, none)
  // at or after the last, otherwise the last key at or before the time and the one after.
  std::pair<const K*, const K*> keys_around(float time) const {
    if (keys_.empty()) return {nullptr, nullptr};
    auto upper = upper_bound_(time);
    if (upper == keys_.begin()) return {&*upper, nullptr};
    if (upper == keys_.end()) return {&*keys_.rbegin(), nullptr};
    return {&*std::prev(upper), &*upper};
  }

 protected:
  KeyTrack() = default;
  KeyTrack(const KeyTrack&) = default;
  KeyTrack& operator=(const KeyTrack&) = default;

  // The first key later than the time.
  typename Keys::const_iterator upper_bound_(float time) const {
    K probe;
    probe.time = time;
    return keys_.upper_bound(probe);
  }

  void write_span_and_keys_(io::OStream& stream) const {
    stream.write_int32(&start_time_);
    stream.write_int32(&end_time_);
    detail::write_keys(stream, keys_);
  }

  void read_span_(io::IStream& stream) {
    stream.read_int32(&start_time_);
    stream.read_int32(&end_time_);
  }

  float start_time_ = 3.4028235e38f;
  // The smallest positive normal float.
  float end_time_ = 1.1754944e-38f;
  Keys keys_;
};

template <class K>
class LinearInterpolator : public KeyTrack<K> {
 public:
  using typename KeyTrack<K>::Value;

  static constexpr uint32_t marker_legacy = 0xFFFFFF00u;
  static constexpr uint32_t marker_current = 0xFFFFFF01u;

  LinearInterpolator() = default;
  LinearInterpolator(const LinearInterpolator&) = default;
  LinearInterpolator& operator=(const LinearInterpolator&) = default;

  // The first value before the keys, the last at and after the last key, a blend between.
  // A track without keys answers the value type's zero.
  Value value_at(float time) const {
    const auto& keys = this->keys_;
    if (keys.empty()) return Value();
    auto upper = this->upper_bound_(time);
    if (upper == keys.begin()) return upper->value;
    if (upper == keys.end()) return keys.rbegin()->value;
    const K& lower = *std::prev(upper);
    const float u = (time - lower.time) / (upper->time - lower.time);
    return key_values::blend(lower.value, upper->value, u);
  }

  void write(io::OStream& stream) const override {
    const uint32_t marker = marker_current;
    stream.write_int32(&marker);
    this->write_span_and_keys_(stream);
  }

  // A current record replaces the keys; a legacy one (or one without marker) adds to them.
  void read(io::IStream& stream) override {
    uint32_t marker = 0;
    stream.read_int32(&marker);
    if (stream.state() & io::Stream::fail) return;
    if (marker != marker_legacy && marker != marker_current) {
      stream.step_back(4);
      marker = marker_legacy;
    }
    this->read_span_(stream);
    if (stream.state() & io::Stream::fail) return;
    if (marker == marker_current) this->keys_.clear();
    detail::read_keys(stream, this->keys_);
  }
};

template <class K>
class DiscreteInterpolator : public KeyTrack<K> {
 public:
  using typename KeyTrack<K>::Value;

  DiscreteInterpolator() = default;
  DiscreteInterpolator(const DiscreteInterpolator&) = default;
  DiscreteInterpolator& operator=(const DiscreteInterpolator&) = default;

  // The value of the last key at or before the time; the first value before all keys. A
  // track without keys answers the value type's zero.
  Value value_at(float time) const {
    const auto& keys = this->keys_;
    if (keys.empty()) return Value();
    auto upper = this->upper_bound_(time);
    if (upper == keys.begin()) return upper->value;
    return std::prev(upper)->value;
  }

  void write(io::OStream& stream) const override {
    const uint8_t version = 0;
    stream.write_int8(&version);
    this->write_span_and_keys_(stream);
  }

  void read(io::IStream& stream) override {
    uint8_t version = 0;
    stream.read_int8(&version);
    this->read_span_(stream);
    if (stream.state() & io::Stream::fail) return;
    this->keys_.clear();
    detail::read_keys(stream, this->keys_);
  }
};

}  // namespace quern::g
