/*
 * Places the cursor image by half its size, rounded down: a 33-pixel width starts 16 pixels left
 * of the position.
 */
#include "framework/media/cursor_drawer.h"

#include "framework/media/graphics.h"

namespace Loom {

void CursorImageDrawer::Draw(Graphics* g, int x, int y) {
  if (mImage) g->DrawImage(mImage.get(), x - mImage->GetWidth() / 2, y - mImage->GetHeight() / 2);
}

}  // namespace Loom
