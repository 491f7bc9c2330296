#pragma once
// One place for a product box or a water barrel, as the location file lists it. The object names
// the farm's dynamic obstacle that stands for the unit and the skin folder of its pictures.
#include <string>

#include "q/math/point2.h"

namespace quern::fern_hollow {

struct StorageUnit {
  std::string object;
  math::Point2<int> position{0, 0};
  int progress_height = 0;
  int capacity = 0;
  int price = 0;
};

}  // namespace quern::fern_hollow
