#pragma once
// Listener interfaces of the framework's controls. Every operation is empty by default, so a
// listener overrides only what it cares about.
#include <string>

namespace Loom {

class ButtonListener {
public:
  virtual ~ButtonListener() = default;

  virtual void OnButtonDownCount(int id, int clickCount) { OnButtonDown(id); }
  virtual void OnButtonDown(int id) {}
  virtual void OnButtonClick(int id) {}
  virtual void OnButtonHeld(int id) {}
  virtual void OnButtonEnter(int id) {}
  virtual void OnButtonLeave(int id) {}
  virtual void OnButtonMouseMove(int id, int x, int y) {}
};

class SliderListener {
public:
  virtual ~SliderListener() = default;

  virtual void OnSliderValue(int id, double value) {}
};

class ScrollListener {
public:
  virtual ~ScrollListener() = default;

  virtual void OnScrolled(int id, double value) {}
};

// Line indices of -1 mean none.
class ListListener {
public:
  virtual ~ListListener() = default;

  virtual void OnListItemClicked(int listId, int index, int clickCount) {}
  virtual void OnListRemoved(int listId) {}
  virtual void OnListHighlightChanged(int listId, int oldIndex, int newIndex) {}
};

// The filters answer true to let the key, the character or the new text through.
class EditListener {
public:
  virtual ~EditListener() = default;

  virtual void OnEditEnter(int id, const std::wstring& text) {}
  virtual bool FilterKey(int id, int key) { return true; }
  virtual bool FilterChar(int id, wchar_t c) { return true; }
  virtual bool FilterText(int id, const std::wstring& text) { return true; }
};

// Dialog buttons are 1000 (the first) and 1001 (the second).
class DialogListener {
public:
  virtual ~DialogListener() = default;

  virtual void OnDialogButtonDown(int dialogId, int buttonId) {}
  virtual void OnDialogButtonClick(int dialogId, int buttonId) {}
};

}  // namespace Loom
