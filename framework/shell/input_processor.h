#pragma once
// Receives every mouse and keyboard event after the widget manager's own handling, in the
// manager's coordinates; the manager ignores the results.
namespace Loom {

class InputProcessorBase {
public:
  virtual ~InputProcessorBase() = default;

  virtual bool MouseMove(int x, int y) = 0;
  // Click counts: 1 left, 2 left double, -1 right, -2 right double, 3 middle.
  virtual bool MouseDown(int x, int y, int clickCount) = 0;
  virtual bool MouseUp(int x, int y, int clickCount) = 0;
  virtual bool MouseWheel(int delta) = 0;
  virtual bool MouseHover(int x, int y) = 0;
  virtual bool MouseLeave() = 0;
  virtual bool KeyUp(int key) = 0;
  virtual bool KeyDown(int key) = 0;
  virtual bool KeyChar(wchar_t c) = 0;
};

}  // namespace Loom
