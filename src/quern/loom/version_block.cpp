#include "src/quern/loom/version_block.h"

namespace quern::loom {

// Not const: it must stay in writable data, and the stamp is searched for by its markers.
__attribute__((used)) VersionBlock version_block = {
    "stonebrook_version_marker_begin", "1.029", "1110", "stonebrook_revision____________",
    "stonebrook_version_marker_end__",
};

const char* game_version() { return version_block.game_version; }
const char* build_number() { return version_block.build_number; }
const char* revision() { return version_block.revision; }

}  // namespace quern::loom
