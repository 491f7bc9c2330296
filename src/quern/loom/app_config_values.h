#pragma once
// The application object's own switches in the application configuration.
#include "src/quern/loom/config_value.h"

namespace quern::loom {

// Seconds per update (0.032).
extern DemoConfigValueReadOnly<float> config_dt;
// A fixed update step instead of a variable one (false).
extern DemoConfigValueReadOnly<bool> config_dt_fixed;
// The framework may sleep while idle (true).
extern ConfigValueReadOnly<bool> config_allow_sleep;
// The on-screen property editor exists (false).
extern ConfigValueReadOnly<bool> config_use_visual_property_holders;
// Milliseconds before a hover counts; -1 for the toolkit's own (-1).
extern DemoConfigValueReadOnly<int> config_mouse_hover_time;
// The window position is remembered (false).
extern ConfigValueReadOnly<bool> config_save_window_pos;
// The grouped-resource state file is written (false).
extern ConfigValueReadOnly<bool> config_grm_create;
// Texts can be typed on screen while the property editor is present (false).
extern ConfigValueReadOnly<bool> config_can_edit_text;

}  // namespace quern::loom
