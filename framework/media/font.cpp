/*
 * Creates system fonts through a replaceable factory: SetSystemFontFactory must install one first,
 * and until then MakeSystemFont returns null, which callers have to check.
 */
#include "framework/media/font.h"

#include "framework/media/installed.h"

namespace Loom {

void SetSystemFontFactory(SystemFontFactory factory) { InstalledSlot<SystemFontFactory>() = std::move(factory); }

std::shared_ptr<Font> MakeSystemFont(const std::string& face, int size, int charset, bool bold, bool italic,
                                     bool underline) {
  if (!InstalledSlot<SystemFontFactory>()) return nullptr;
  return InstalledSlot<SystemFontFactory>()(face, size, charset, bold, italic, underline);
}

}  // namespace Loom
