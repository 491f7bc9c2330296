#pragma once
// The farm's random fractions: the platform's MS generator's value over 32767, worked in double
// and kept as a 32-bit float, so both 0 and 1 can come out.
#include "platform/include/platform/crt.h"

namespace quern::fern_hollow {

inline float random_fraction() { return static_cast<float>(platform::crt::rand() / 32767.0); }

}  // namespace quern::fern_hollow
