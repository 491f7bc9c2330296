#pragma once
// The version block: five zero-padded 32-byte texts between two markers in the program's
// writable data, where build tooling can find the revision field and stamp it after a build.
namespace quern::loom {

struct VersionBlock {
  char begin_marker[32];
  char game_version[32];
  char build_number[32];
  char revision[32];
  char end_marker[32];
};
static_assert(sizeof(VersionBlock) == 160, "five 32-byte fields, no padding");

extern VersionBlock version_block;

// The zero-terminated texts of the block, for the patch downloader's requests.
const char* game_version();
const char* build_number();
// The revision field as stamped; the placeholder while nothing was stamped.
const char* revision();

}  // namespace quern::loom
