#pragma once
// The application's grouped resource manager, as the screens and the resource types reach it.

namespace quern::resources {
class GroupResourceManager;
}

namespace quern::loom {

// The manager the running application installed; null without an application or before its
// set-up made one.
resources::GroupResourceManager* resource_manager();

}  // namespace quern::loom
