#pragma once
// Text onto the system clipboard, as plain and as wide text.
#include <string>

#include "win32/base.h"

namespace Loom {

void CopyTextToClipboard(HWND owner, const std::string& text);

}  // namespace Loom
