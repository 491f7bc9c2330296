/*
 * Ties a picture name held as a property to the spot that shows it. The property's updater and
 * outside callers both end in set_image, so a picture changes the same way from either side.
 */
#include "game/farm/image_spot_prop.h"

#include "game/screens/resource_manager.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

// The updater keeps a raw this, so the object must stay at one address, hence the deleted copying.
ImageSpotProp::ImageSpotProp(quern::loom::Control* owner, const std::string& holder_name, const std::string& group)
    : name_(group),
      spot_(std::make_shared<quern::loom::ImageSpot>()),
      holder_(spot_.get(), owner, holder_name, false, std::string(quern::loom::kLangPropertyManagerId)) {
  // The updater shows the picture at once; without a property set the default shows none.
  holder_.property_text("image", "",
                        quern::properties::make_property_value_updater<const std::string&>(
                            [this](const std::string& name) { set_image(name); }));
}

void ImageSpotProp::set_image(const std::string& name) {
  spot_->set_image(ResourceManager::instance()->get_image(name_, name));
}

}  // namespace quern::fern_hollow
