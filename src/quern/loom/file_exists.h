#pragma once
// The application layer's file test: the pak interface when the process publishes one (so files
// inside archives count), else the file attributes on disk (folders count too).
#include <string>

namespace quern::loom {

bool file_exists(const std::string& path);

}  // namespace quern::loom
