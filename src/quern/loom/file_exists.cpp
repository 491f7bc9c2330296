/*
 * Forwards the existence test to the framework, so callers need not include its codec header.
 */
#include "src/quern/loom/file_exists.h"

#include "framework/imagecodecs/image_codecs.h"

namespace quern::loom {

bool file_exists(const std::string& path) { return ImageCodecs::FileExists(path); }

}  // namespace quern::loom
