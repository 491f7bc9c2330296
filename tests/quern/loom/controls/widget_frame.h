#pragma once
// One frame of the widget manager's top-level widgets over black, as the screen shows it.
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/widget_manager.h"

namespace control_test {

inline void draw_frame(Loom::WidgetManager& widgets, Loom::MemoryImage& frame) {
  Loom::Graphics g(&frame);
  g.SetColor(Loom::Color(0, 0, 0, 255));
  g.FillRect(0, 0, frame.GetWidth(), frame.GetHeight());
  widgets.DrawTopLevelWidgets(&g);
}

}  // namespace control_test
