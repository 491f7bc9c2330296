#pragma once
// The start of a new game (gold, water, the vegetation planted) and the bouquets' price factor,
// read from "root/common" on the language property manager and kept up to date with it until
// the holder is released. Without that manager the values stay 0 gold, 0 water, no vegetation
// and a factor of 1.0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/quern/loom/loom_property_holder.h"

namespace quern::fern_hollow {

class CommonParam {
 public:
  // Built on first use; lives until process exit or reset_instance.
  static CommonParam& instance();
  // Drops the one object, so the next instance call builds it afresh (tests, and before the
  // property managers go when the process ends without a game).
  static void reset_instance();

  ~CommonParam();
  CommonParam(const CommonParam&) = delete;
  CommonParam& operator=(const CommonParam&) = delete;

  int32_t gold_at_start() const { return gold_at_start_; }
  const std::vector<std::string>& vegetations_at_start() const { return vegetations_at_start_; }
  int32_t water_at_start() const { return water_at_start_; }
  float bouquet_price_k() const { return bouquet_price_k_; }

  // The values keep their last state and stop following the property.
  void release_holder();

 private:
  CommonParam();
  void set_vegetations_text_(const std::string& text);

  int32_t gold_at_start_ = 0;
  std::vector<std::string> vegetations_at_start_;
  int32_t water_at_start_ = 0;
  float bouquet_price_k_ = 1.0f;
  std::unique_ptr<quern::loom::LoomPropertyHolder> holder_;
};

}  // namespace quern::fern_hollow
