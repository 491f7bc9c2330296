#include "src/quern/loom/gui/sys_font_cache.h"

SysFontCache& SysFontCache::instance() {
  static SysFontCache cache;
  return cache;
}

void SysFontCache::clear() { fonts_.clear(); }
