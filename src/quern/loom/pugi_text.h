#pragma once
// The narrow pugixml build keeps UTF-8; the engine's names are windows-1251 and its values UTF-16.
#include <string>

#include "platform/text.h"

namespace quern::loom::xml {

inline std::string pugi_name(const std::string& name) { return platform::cp1251_to_utf8(name); }
inline std::string pugi_value(const std::wstring& value) { return platform::wide_to_utf8(value); }
inline std::wstring wide_value(const char* pugi_text) { return platform::utf8_to_wide(pugi_text); }

}  // namespace quern::loom::xml
