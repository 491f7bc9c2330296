#pragma once
// The property group of a ridge (and of the well's control): the ridge's place and size as an
// editable rectangle, shown in the visual holders editor only on its own location while the
// shop's farm screen or the game screen is active.
#include <string>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/rectangle_property_holder.h"

namespace quern::fern_hollow {

class RidgeRectangleHolder : public loom::RectanglePropertyHolder {
 public:
  // On the common property manager; the rectangle's current values are the defaults.
  RidgeRectangleHolder(const std::string& name, const math::Point2<int>* position,
                       const math::Dimensions2<int>* dimensions, const std::string& location);
  // On the common manager when `common`, else on the language manager.
  RidgeRectangleHolder(const std::string& name, const math::Point2<int>* position,
                       const math::Dimensions2<int>* dimensions, bool common, const std::string& location);

  const std::string& location() const { return location_; }
  bool is_shown_in_editor() const override;

  // Process-wide, main thread only.
  static void set_current_location(const std::string& name);
  static const std::string& current_location();
  static void set_shop_screen_active(bool active);
  static bool shop_screen_active();
  static void set_game_screen_active(bool active);
  static bool game_screen_active();

 private:
  std::string location_;
};

}  // namespace quern::fern_hollow
