#pragma once
// Fonts as the GDI tests ask for them: TrueType, antialiased, any pitch.
#include "platform/gdi.h"

namespace gdi_test {

inline HFONT font(int height, const char* face, int weight = FW_NORMAL, DWORD charset = RUSSIAN_CHARSET,
                  bool underline = false) {
  return CreateFontA(height, 0, 0, 0, weight, FALSE, underline, FALSE, charset, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                     ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

}  // namespace gdi_test
