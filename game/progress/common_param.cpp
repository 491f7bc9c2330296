/*
 * Holds one shared set of starting values, built on the first call to instance. The constructor
 * ties each value to a "root/common" property through an updater that writes the member.
 * reset_instance destroys the object, so references taken earlier become invalid and the next call
 * builds a new one.
 */
#include "game/progress/common_param.h"

#include "q/split_list.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace common_param_detail {

std::unique_ptr<CommonParam>& common_param_slot() {
  static std::unique_ptr<CommonParam> slot;
  return slot;
}

}  // namespace common_param_detail

CommonParam& CommonParam::instance() {
  std::unique_ptr<CommonParam>& slot = common_param_detail::common_param_slot();
  if (!slot) slot.reset(new CommonParam());
  return *slot;
}

void CommonParam::reset_instance() { common_param_detail::common_param_slot().reset(); }

CommonParam::CommonParam() : holder_(std::make_unique<quern::loom::LoomPropertyHolder>("root/common", false)) {
  // The updaters alone fill the members: an unattached holder must leave the initial values.
  holder_->property("gold_at_start", 0, properties::make_value_updater(&gold_at_start_));
  // Goes through a setter because the text has to be split into a list.
  holder_->property_text("vegetations_at_start", "",
                         properties::make_property_value_updater(this, &CommonParam::set_vegetations_text_));
  holder_->property("water_at_start", 5, properties::make_value_updater(&water_at_start_));
  holder_->property("bouquet_price_k", 1.3f, properties::make_value_updater(&bouquet_price_k_));
}

CommonParam::~CommonParam() = default;

// The members keep the values they have; a second call does nothing.
void CommonParam::release_holder() { holder_.reset(); }

void CommonParam::set_vegetations_text_(const std::string& text) { split_list(vegetations_at_start_, text); }

}  // namespace quern::fern_hollow
