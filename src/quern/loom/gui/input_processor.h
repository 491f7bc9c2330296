#pragma once
// The toolkit's input processor: the widget manager hands it every mouse and keyboard callback
// after its own handling. It keeps the input state, makes one event per callback and has its
// owner (the loom screen system) deliver it. While the on-screen property editor is in edit mode
// it leaves input alone.
#include <memory>

#include "framework/shell/input_processor.h"
#include "win32/base.h"

namespace quern::loom {

class Input;
namespace events {
class Event;
}

// What the processor needs of the loom screen system.
class InputProcessorOwner {
 public:
  virtual ~InputProcessorOwner() = default;

  // Delivers the event to the controls that accept it (nothing while a screen change is pending).
  virtual void dispatch(const events::Event& event) = 0;
  // The tooltip tracking: after every cursor move, and when the cursor rested.
  virtual void track_mouse_move(int x, int y) = 0;
  virtual void track_mouse_hover(int x, int y) = 0;
  // The application's window, which asks for hover notifications.
  virtual HWND window() const = 0;
};

class LoomInputProcessor : public Loom::InputProcessorBase {
 public:
  explicit LoomInputProcessor(InputProcessorOwner* owner);
  LoomInputProcessor(const LoomInputProcessor&) = delete;
  LoomInputProcessor& operator=(const LoomInputProcessor&) = delete;
  ~LoomInputProcessor() override;

  // Presses and releases ignore x and y: their events read the cursor of the last move.
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y, int clicks) override;
  bool MouseUp(int x, int y, int clicks) override;
  bool MouseWheel(int notches) override;
  bool MouseHover(int x, int y) override;
  bool MouseLeave() override;
  // A key event is delivered while the key still has its state from before.
  bool KeyUp(int key) override;
  bool KeyDown(int key) override;
  bool KeyChar(wchar_t c) override;

  Input& input() const;

 private:
  struct Record;
  std::unique_ptr<Record> m;
};

}  // namespace quern::loom
