#pragma once
// The process-wide language id ("en", "ru", ...): empty until set.
#include <string>

namespace quern::loom {

const std::string& language_id();
void set_language_id(const std::string& id);

}  // namespace quern::loom
