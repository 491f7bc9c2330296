#include "game/farm/helper_task_chooser.h"

namespace quern::fern_hollow {

void HelperTaskChooser::update(float seconds) {
  if (task_) task_->update(seconds);
  if (task_ && task_->is_finished()) task_.reset();
}

void HelperTaskChooser::whistle() {
  excluded_kind_ = last_kind_;
  whistled_ = true;
  exclusion_watch_.restart(0);
  whistle_watch_.restart(0);
  task_.reset();
}

}  // namespace quern::fern_hollow
