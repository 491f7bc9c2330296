#pragma once
// A one-line text field: caret, selection, word navigation, the clipboard, one level of undo,
// limits by characters and by pixel width, and an optional character that hides the text.
#include <list>
#include <memory>
#include <string>

#include "framework/shell/listeners.h"
#include "framework/shell/widget.h"

namespace Loom {

class Font;

class EditWidget : public Widget {
public:
  enum ColorIndex : int { kBackground = 0, kOutline = 1, kText = 2, kSelection = 3, kSelectedText = 4 };

  struct WidthCheck {
    std::shared_ptr<Font> font;
    int maxPixels;  // -1: the widget's own limit
  };

  EditWidget(int id, EditListener* listener);

  virtual void HandleKey(int key, wchar_t c);
  virtual void SelectWord();
  virtual void SetFont(const std::shared_ptr<Font>& font, const std::shared_ptr<Font>& widthCheckFont = nullptr);
  virtual void SetText(const std::wstring& text, bool scrollToStart);
  virtual bool IsWordChar(wchar_t c);
  virtual int CharIndexAt(int x, int y);
  virtual void ScrollToCursor(bool bigSteps);

  void AddWidthCheckFont(const std::shared_ptr<Font>& font, int maxPixels);
  const std::wstring& GetDisplayString();
  void EnforceMaxPixels();
  void UpdateCaretPosition();

  bool AcceptsFocus() override { return true; }
  void KeyDown(int key) override;
  void KeyChar(wchar_t c) override;
  void MouseDownButton(int x, int y, int button, int clickCount) override;
  void MouseDrag(int x, int y) override;
  void MouseUpButton(int x, int y, int button, int clickCount) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void GotFocus() override;
  void LostFocus() override;
  void Update() override;
  void MarkDirty() override;
  void Resize(int x, int y, int width, int height) override;
  void Draw(Graphics* g) override;

  int mId;
  std::wstring mString;
  std::wstring mHiddenString;
  std::shared_ptr<Font> mFont;
  std::list<WidthCheck> mWidthCheckFonts;
  EditListener* mListener;
  bool mShowingCursor = false;
  bool mDrawSelOverride = false;  // show the selection also without the focus
  bool mHadDoubleClick = false;   // a word selection waits for the button's release
  int mCursorPos = 0;
  int mHilitePos = -1;
  int mBlinkAcc = 0;
  int mBlinkDelay = 40;
  int mLeftPos = 0;
  int mMaxChars = -1;
  int mMaxPixels = -1;
  wchar_t mPasswordChar = 0;
  std::wstring mUndoString;
  int mUndoCursor = 0;
  int mUndoHilitePos = 0;
  int mLastModifyIdx = 0;

protected:
  bool HasSelection_() const { return mHilitePos != -1 && mHilitePos != mCursorPos; }
  void DeleteSelection_();
  int Width_(const std::shared_ptr<Font>& font, const std::wstring& text);
  // Width of the display string from the first visible character up to the index.
  int VisibleWidthTo_(int index);
  bool KeyHeld_(int key);
};

}  // namespace Loom
