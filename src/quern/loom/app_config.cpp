// The application configuration and its own "app" keys. They live beside the registry so that
// every program which uses the registry also links them in.
#include "src/quern/loom/app_config_values.h"

namespace quern::loom {

ConfigRegistry& app_config() {
  static ConfigRegistry registry;
  return registry;
}

DemoConfigValueReadOnly<float> config_dt("app/@dt", 0.032f);
DemoConfigValueReadOnly<bool> config_dt_fixed("app/@dt_fixed", false);
ConfigValueReadOnly<bool> config_allow_sleep("app/@allow_sleep", true);
ConfigValueReadOnly<bool> config_use_visual_property_holders("app/@use_visual_property_holders", false);
DemoConfigValueReadOnly<int> config_mouse_hover_time("app/@mouse_hover_time", -1);
ConfigValueReadOnly<bool> config_save_window_pos("app/@save_window_pos", false);
ConfigValueReadOnly<bool> config_grm_create("app/@grm_create", false);
ConfigValueReadOnly<bool> config_can_edit_text("debug/@can_edit_text", false);

}  // namespace quern::loom
