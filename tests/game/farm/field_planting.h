#pragma once
// Ridges and plants laid out by hand on a farm, for the tests and benchmarks that need a field
// the location data does not give.
#include <string>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "game/farm/farm.h"
#include "game/farm/obstacle.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"

namespace field_test {

// An installed 50 by 50 ridge with its top-left corner at the point (its position is its centre),
// holding its cells of the walk grid, last in the farm's list. Its property group is a new
// ridge of the location, so nothing stored moves it. Its bed shows the obstacle picture named.
inline quern::fern_hollow::Ridge& install_ridge(quern::fern_hollow::Farm& farm, const std::string& location, int left,
                                                int top, const std::string& picture = "") {
  namespace fh = quern::fern_hollow;
  const quern::math::Point2<int> corner(left, top);
  const quern::math::Dimensions2<int> size(50, 50);
  auto obstacle = boost::make_shared<fh::Obstacle>(corner, size, picture, quern::math::Vector2<int>(0, 0));
  auto ridge = boost::make_shared<fh::Ridge>(
      corner, size, obstacle, "root/locations/" + location + "/farm/ridges/at_start/ridge_" + std::to_string(farm.ridges().size() + 1));
  ridge->attach(&farm, farm.way_map(), location);
  ridge->set_installed(true);
  farm.way_map().occupy_rect(left, top, size.width, size.height);
  farm.ridges().push_back(ridge);
  return *ridge;
}

// A new plant of the kind on the ridge.
template <class Kind = quern::fern_hollow::Vegetation>
boost::shared_ptr<Kind> plant(const std::string& kind, quern::fern_hollow::Ridge& ridge) {
  boost::shared_ptr<Kind> vegetation(new Kind());
  vegetation->set_type(kind);
  ridge.set_vegetation(vegetation);
  vegetation->set_ridge(&ridge);
  return vegetation;
}

}  // namespace field_test
