#pragma once
// The registry form of a GUID ("{6B29FC40-CA47-1067-B31D-00DD010662DA}") on a text stream.
#include <iosfwd>

#include "win32/unknown.h"

// In the global namespace, beside GUID, so that argument lookup finds it from any namespace.
std::ostream& operator<<(std::ostream& out, const GUID& guid);

namespace quern {

// A version-4 GUID from the system's random source (there is no system GUID call here).
GUID random_guid();

}  // namespace quern
