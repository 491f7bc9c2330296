#pragma once
// A picture on a control whose position, size and picture are all properties of one set of the
// language properties, so they can be edited in place; the owner draws the spot.
#include <memory>
#include <string>

#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/image_spot.h"

namespace quern::loom {
class Control;
}

namespace quern::fern_hollow {

class ImageSpotProp {
 public:
  // Pictures are looked up in the game's resource group `group`.
  ImageSpotProp(quern::loom::Control* owner, const std::string& holder_name, const std::string& group);
  ImageSpotProp(const ImageSpotProp&) = delete;
  ImageSpotProp& operator=(const ImageSpotProp&) = delete;

  // An empty name, or one naming no picture, leaves the spot without one.
  void set_image(const std::string& name);
  const std::shared_ptr<quern::loom::ImageSpot>& spot() const { return spot_; }
  quern::loom::PropertySpotHolder& holder() { return holder_; }

 private:
  std::string name_;
  std::shared_ptr<quern::loom::ImageSpot> spot_;
  quern::loom::PropertySpotHolder holder_;
};

}  // namespace quern::fern_hollow
