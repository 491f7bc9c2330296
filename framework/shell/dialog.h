#pragma once
// The framework's message box inside the game window: a draggable panel with a header, wrapped
// body text, an optional footer and up to two buttons. The buttons are not its children but
// top-level widgets of the manager that the dialog adds, removes, places and keeps above itself.
#include <climits>
#include <memory>
#include <string>

#include "framework/shell/button_widget.h"

namespace Loom {

class DialogButton : public ButtonWidget {
public:
  DialogButton(const std::shared_ptr<Image>& image, int id, ButtonListener* listener);

  void Draw(Graphics* g) override;

  std::shared_ptr<Image> mComponentImage;
  int mTranslateX = 1;  // the pressed look's shift
  int mTranslateY = 1;
  int mTextOffsetX = 0;
  int mTextOffsetY = 0;
};

class Dialog : public Widget, public ButtonListener {
public:
  enum ButtonMode : int { kYesNo = 1, kOkCancel = 2, kFooterButton = 3 };
  enum : int { kFirstButtonId = 1000, kSecondButtonId = 1001, kNoResult = INT_MAX };
  enum ColorIndex : int {
    kHeader = 0,
    kLines = 1,
    kFooter = 2,
    kButtonText = 3,
    kButtonTextOver = 4,
    kPanelFill = 5,
    kPanelOutline = 6,
  };

  Dialog(const std::shared_ptr<Image>& componentImage, const std::shared_ptr<Image>& buttonImage, int dialogId,
         bool modal, const std::wstring& header, const std::wstring& lines, const std::wstring& footer, int buttonMode);
  ~Dialog() override;

  virtual void SetButtonsFont(const std::shared_ptr<Font>& font);
  virtual void SetTitleFont(const std::shared_ptr<Font>& font) { mHeaderFont = font; }
  virtual void SetBodyFont(const std::shared_ptr<Font>& font) { mLinesFont = font; }
  virtual int ComputeHeight(int width);
  virtual bool IsModal() { return mIsModal; }
  // Runs the application's update step until a button answers or the dialog leaves the tree.
  virtual int RunUntilAnswered(bool close);

  void SetColor(int index, const Color& color) override;
  void OnAttached(WidgetManager* manager) override;
  void OnDetached(WidgetManager* manager) override;
  void ZOrderChanged() override;
  void Resize(int x, int y, int width, int height) override;
  void Draw(Graphics* g) override;
  void MouseDownButton(int x, int y, int button, int clickCount) override;
  void MouseDrag(int x, int y) override;
  void MouseUpButton(int x, int y, int button, int clickCount) override;
  void OnButtonDown(int id) override;
  void OnButtonClick(int id) override;

  DialogListener* mDialogListener;
  std::shared_ptr<Image> mComponentImage;
  DialogButton* mYesButton = nullptr;
  DialogButton* mNoButton = nullptr;
  std::wstring mDialogHeader;
  std::wstring mDialogFooter;
  std::wstring mDialogLines;
  int mButtonMode;
  std::shared_ptr<Font> mHeaderFont;
  std::shared_ptr<Font> mLinesFont;
  int mTextAlign = 0;
  int mLineSpacingOffset = 0;
  int mButtonHeight;
  Rect mBackgroundInsets;  // left, top, right, bottom in x, y, width, height
  Rect mContentInsets{24, 24, 24, 24};
  int mSpaceAfterHeader = 10;
  int mButtonHorzSpacing = 8;
  int mButtonSidePadding = 0;
  int mId;
  bool mIsModal;
  int mResult = kNoResult;
  bool mDragging = false;
  int mDragMouseX = 0;
  int mDragMouseY = 0;

private:
  void EnsureFonts_();
  int LineSpacing_();
};

}  // namespace Loom
