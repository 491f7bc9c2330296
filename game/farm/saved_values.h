#pragma once
// Checks of the numbers read from a saved game. A value out of its range means a damaged file:
// the read throws as it does for a file cut short, before anything can use the value.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quern::fern_hollow::saved {

class OutOfRange : public std::runtime_error {
 public:
  explicit OutOfRange(const std::string& what) : std::runtime_error("saved game: " + what + " out of range") {}
};

// The field is one screen (800 by 600); bugs arrive from and the helper walks within a screen of
// it. Far wider than anything the game writes, and every value converts to int exactly.
constexpr float kFieldReachMin = -4096.0f;
constexpr float kFieldReachMax = 4096.0f;
// Times, delays and growth counters: a game's day is minutes long; ten years in seconds.
constexpr float kTimeLimit = 3.2e8f;
// Prices, experience, delays and other whole amounts: scaled by the game's factors they still fit
// an int32.
constexpr int32_t kAmountLimit = 100000000;
// Element counts of the lists a saved game holds; a real game stays far below.
constexpr int32_t kCountLimit = 1 << 20;

template <class T>
T in_range(T value, T low, T high, const char* what) {
  if (!(value >= low && value <= high)) throw OutOfRange(what);
  return value;
}

// Finite and within the field's reach.
float coordinate(float value, const char* what);
int32_t coordinate(int32_t value, const char* what);
// Within plus or minus kAmountLimit.
int32_t amount(int32_t value, const char* what);
// From 0 to the field's reach.
int32_t extent(int32_t value, const char* what);
// Finite and within plus or minus kTimeLimit.
float time(float value, const char* what);
// A finite value of any size a float of the game can hold sensibly (factors, angles, prices).
float finite(float value, const char* what);

}  // namespace quern::fern_hollow::saved
