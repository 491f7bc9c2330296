/*
 * Looks fonts up by face, then size, through a reference into the map, so a missing font is
 * created directly in its slot.
 */
#include "src/quern/loom/gui/sys_font_cache.h"

#include "framework/media/sys_font.h"

SysFontCache& SysFontCache::instance() {
  static SysFontCache cache;
  return cache;
}

void SysFontCache::clear() { fonts_.clear(); }

std::shared_ptr<Loom::SysFont> SysFontCache::font(const std::string& face, int size) {
  std::shared_ptr<Loom::SysFont>& kept = fonts_[face][size];
  if (!kept) kept = std::make_shared<Loom::SysFont>(face, size, false, false, false);
  return kept;
}
