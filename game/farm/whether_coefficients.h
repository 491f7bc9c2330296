#pragma once
// The weather's multipliers of three durations (bug pauses, hunger countdowns, product delays),
// one per weather kind: 0 normal, 1 sun, 2 rain. Read from the language property manager and
// kept up to date with it; every multiplier is 1.0 until a value arrives.
#include <memory>
#include <string>
#include <vector>

#include "src/quern/loom/loom_property_holder.h"

namespace quern::fern_hollow {

class WhetherCoefficients {
 public:
  WhetherCoefficients();
  ~WhetherCoefficients();
  // The updaters point into the vectors.
  WhetherCoefficients(const WhetherCoefficients&) = delete;
  WhetherCoefficients& operator=(const WhetherCoefficients&) = delete;

  // "bug_arrive", "hungry" or "product"; any other key throws the C string
  // "Unknown whether k type".
  std::vector<float>& coefficients(const std::string& key);

  // std::out_of_range for a kind outside 0..2.
  float product_k(int weather_kind) const;
  float hungry_k(int weather_kind) const;
  float bug_arrive_k(int weather_kind) const;

 private:
  std::vector<float> product_;
  std::vector<float> hungry_;
  std::vector<float> bug_arrive_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> rain_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> sun_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> normal_;
};

}  // namespace quern::fern_hollow
