#include "framework/media/font.h"

namespace Loom {

namespace {

SystemFontFactory& Factory() {
  static SystemFontFactory factory;
  return factory;
}

}  // namespace

void SetSystemFontFactory(SystemFontFactory factory) { Factory() = std::move(factory); }

std::shared_ptr<Font> MakeSystemFont(const std::string& face, int size, int charset, bool bold, bool italic,
                                     bool underline) {
  if (!Factory()) return nullptr;
  return Factory()(face, size, charset, bold, italic, underline);
}

}  // namespace Loom
