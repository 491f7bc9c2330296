#pragma once
// The process-wide texture cache of the animations' maps: a normalised path to the image
// loaded for it, remembered (never kept alive) while somebody holds it.
namespace quern::loom::a3d {

// Removes every entry under the cache's lock (the application object's shut-down).
void clear_texture_cache();

}  // namespace quern::loom::a3d
