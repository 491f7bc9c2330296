/*
 * Builds, lays out, draws and runs a message box with up to two buttons. The constructor makes the
 * dialog the listener of its buttons; attaching and detaching carry them in and out of the
 * manager, and Resize places them in the same coordinates as the dialog itself. ComputeHeight and
 * Draw go through header, body and footer in the same order, so a change of spacing in one has to
 * be matched in the other. A click reaches OnButtonClick, which stores the id in mResult, and that
 * value ends the loop in RunUntilAnswered.
 */
#include "framework/shell/dialog.h"

#include <algorithm>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_manager.h"

namespace Loom {

namespace {

// Shared by every dialog: the first one made without a button image turns the button labels
// black for itself and all that come after it.
int gDialogColors[][3] = {{255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255},
                          {255, 255, 255}, {80, 80, 80},  {255, 255, 255}};

const char kFace[] = "Arial Unicode MS";

// Low bound after the high one, so a dialog too big for the area keeps the low bound.
int Limit(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

DialogButton::DialogButton(const std::shared_ptr<Image>& image, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(image) {
  static const int kColors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                   {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
  SetColorTableRGB(kColors, 6);
  mHandCursor = true;
}

void DialogButton::Draw(Graphics* g) {
  // Without an image the base class paints the whole button and none of the state rectangles or
  // text offsets apply.
  if (!mComponentImage) {
    ButtonWidget::Draw(g);
    return;
  }
  EnsureFont_(12, 1);
  const bool pressed = IsPressedOver();
  const Rect area(0, 0, mWidth, mHeight);
  Image* image = mComponentImage.get();
  bool translated = false;
  // A normal rectangle of zero width means the image has no separate looks per state, so the
  // branch at the end draws the whole image for every state.
  if (mNormalRect.mWidth != 0) {
    if (mDisabled && mDisabledRect.mWidth != 0 && mDisabledRect.mHeight != 0) {
      g->DrawNinePatch(mDisabledRect, area, image);
    } else if (pressed) {
      g->DrawNinePatch(mDownRect, area, image);
    } else if (mOverAlpha > 0) {
      // During a fade the normal look lies under the tinted over look; at 1.0 only the over look
      // is drawn. An mOverAlpha of 0.5 gives an alpha of int(127.5) = 127.
      if (mOverAlpha < 1.0) g->DrawNinePatch(mNormalRect, area, image);
      g->SetTintImages(true);
      g->SetColor(Color(255, 255, 255, int(mOverAlpha * 255.0)));
      g->DrawNinePatch(mOverRect, area, image);
      g->SetTintImages(false);
    } else {
      g->DrawNinePatch(mIsOver ? mOverRect : mNormalRect, area, image);
    }
    if (pressed) {
      // The patch is already drawn at this point, so a press moves only the label. The
      // single-image branch below shifts first and moves image and label together.
      g->Translate(mTranslateX, mTranslateY);
      translated = true;
    }
  } else {
    if (pressed) {
      g->Translate(mTranslateX, mTranslateY);
      translated = true;
    }
    g->DrawNinePatch(area, image);
  }
  if (mFont) {
    g->SetFont(mFont);
    const int ascent = mFont->GetAscent();
    const int x = mTextOffsetX + (mWidth - mFont->StringWidth(mLabel)) / 2;
    // Baseline of the label. With ascent 12, no ascent padding and a height of 24 it is (12 + 24 -
    // 2 - 0 - 1) / 2 = 16, plus mTextOffsetY.
    const int y = mTextOffsetY + (ascent + mHeight - ascent / 6 - mFont->GetAscentPadding() - 1) / 2;
    DrawLabel_(g, mIsOver ? kLabelOver : kLabel, x, y);
  }
  // The shift is undone so that whatever uses the same Graphics next starts from the old origin.
  if (translated) g->Translate(-mTranslateX, -mTranslateY);
}

Dialog::Dialog(const std::shared_ptr<Image>& componentImage, const std::shared_ptr<Image>& buttonImage, int dialogId,
               bool modal, const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
               int buttonMode)
    : mDialogListener(CurrentApp),
      mComponentImage(componentImage),
      mDialogHeader(header),
      mDialogFooter(footer),
      mDialogLines(lines),
      mButtonMode(buttonMode),
      mButtonHeight(buttonImage ? buttonImage->GetHeight() : 24),
      mId(dialogId),
      mIsModal(modal) {
  mHasAlpha = true;
  mHasTransparencies = true;
  // A mode outside the three named ones makes no button. Both pointers then stay null, which is
  // why the loops over them test each one.
  if (buttonMode == kYesNo || buttonMode == kOkCancel || buttonMode == kFooterButton) {
    mYesButton = new DialogButton(buttonImage, kFirstButtonId, this);
    mYesButton->mLabel = buttonMode == kYesNo ? L"YES" : buttonMode == kOkCancel ? L"OK" : footer;
  }
  // The second button is made only in modes that also make the first, so Resize needs to handle
  // just the pair and the first alone.
  if (buttonMode == kYesNo || buttonMode == kOkCancel) {
    mNoButton = new DialogButton(buttonImage, kSecondButtonId, this);
    mNoButton->mLabel = buttonMode == kYesNo ? L"NO" : L"CANCEL";
  }
  if (!buttonImage) {
    for (int i : {kButtonText, kButtonTextOver})
      for (int& channel : gDialogColors[i]) channel = 0;
  }
  // Has to follow the loop above, or this dialog would still get the label colors from before the
  // change.
  SetColorTableRGB(gDialogColors, 7);
}

// The dialog owns its buttons. Taking them out of the manager is the work of OnDetached, so the
// dialog should be detached before it is destroyed.
Dialog::~Dialog() {
  delete mYesButton;
  delete mNoButton;
}

// The label colors are kept here and in each button's own table, so a change to either one is
// passed on under the button's index.
void Dialog::SetColor(int index, const Color& color) {
  Widget::SetColor(index, color);
  if (index != kButtonText && index != kButtonTextOver) return;
  const int buttonIndex = index == kButtonText ? ButtonWidget::kLabel : ButtonWidget::kLabelOver;
  for (DialogButton* b : {mYesButton, mNoButton})
    if (b) b->SetColor(buttonIndex, color);
}

void Dialog::SetButtonsFont(const std::shared_ptr<Font>& font) {
  for (DialogButton* b : {mYesButton, mNoButton})
    if (b) b->SetFont(font);
}

void Dialog::OnAttached(WidgetManager* manager) {
  Widget::OnAttached(manager);
  for (DialogButton* b : {mYesButton, mNoButton})
    if (b) manager->AddWidget(b);
}

void Dialog::OnDetached(WidgetManager* manager) {
  Widget::OnDetached(manager);
  for (DialogButton* b : {mYesButton, mNoButton})
    if (b) manager->RemoveWidget(b);
}

void Dialog::ZOrderChanged() {
  if (!mManager) return;
  for (DialogButton* b : {mNoButton, mYesButton})
    if (b) mManager->PlaceAbove(b, this);
}

void Dialog::Resize(int x, int y, int width, int height) {
  Widget::Resize(x, y, width, height);
  const Rect& bg = mBackgroundInsets;
  const Rect& ct = mContentInsets;
  // The insets keep right and bottom in mWidth and mHeight. With y 100, height 200, a bottom
  // content inset of 24, no background inset and buttons 24 high, the row starts at 252.
  const int buttonY = y + height - ct.mHeight - bg.mHeight - mButtonHeight;
  if (mYesButton && mNoButton) {
    // Both buttons share what the insets, side padding and gap leave. A width of 300 with content
    // insets of 24, no background insets, no side padding and a gap of 8 gives (300 - 48 - 8) / 2
    // = 122 each.
    const int w = (width - 2 * mButtonSidePadding - ct.mWidth - bg.mWidth - bg.mX - ct.mX - mButtonHorzSpacing) / 2;
    const int firstX = x + bg.mX + ct.mX + mButtonSidePadding;
    mYesButton->Resize(firstX, buttonY, w, mButtonHeight);
    mNoButton->Resize(firstX + mButtonHorzSpacing + w, buttonY, w, mButtonHeight);
  } else if (mYesButton) {
    // A lone button fills the width between the insets; mButtonSidePadding applies only to a pair.
    mYesButton->Resize(x + bg.mX + ct.mX, buttonY, width - ct.mWidth - bg.mWidth - bg.mX - ct.mX, mButtonHeight);
  }
}

// Fonts are made on first need, so one set earlier through SetTitleFont or SetBodyFont is kept.
void Dialog::EnsureFonts_() {
  if (!mHeaderFont) mHeaderFont = MakeSystemFont(kFace, 14);
  if (!mLinesFont) mLinesFont = MakeSystemFont(kFace, 12);
}

int Dialog::LineSpacing_() { return (mLinesFont ? mLinesFont->GetLineSpacing() : 0) + mLineSpacingOffset; }

int Dialog::ComputeHeight(int width) {
  EnsureFonts_();
  const Rect& bg = mBackgroundInsets;
  const Rect& ct = mContentInsets;
  int height = ct.mY + ct.mHeight + bg.mY + bg.mHeight;
  // True once something has been measured, so that a gap is added only between two parts and not
  // above the first.
  bool before = false;
  if (!mDialogHeader.empty() && mHeaderFont) {
    height += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
    before = true;
  }
  if (!mDialogLines.empty()) {
    if (before) height += mSpaceAfterHeader;
    Graphics measure(nullptr);
    measure.SetFont(mLinesFont);
    // The 4 pixels are the 2-pixel margins Draw leaves on either side of the body. Both widths
    // must agree, or the text would wrap into a different number of lines than was measured here.
    height +=
        GetWrappedTextHeight(&measure, width - ct.mWidth - ct.mX - bg.mWidth - bg.mX - 4, mDialogLines, LineSpacing_());
    before = true;
  }
  // In kFooterButton mode the footer text is the button's label, so it takes no line of its own
  // here or in Draw.
  if (!mDialogFooter.empty() && mButtonMode != kFooterButton && mHeaderFont) {
    if (before) height += 8;
    height += mHeaderFont->GetLineSpacing();
    before = true;
  }
  if (mYesButton) {
    if (before) height += 8;
    height += mButtonHeight + 8;
  }
  return height;
}

void Dialog::Draw(Graphics* g) {
  EnsureFonts_();
  const Rect& bg = mBackgroundInsets;
  const Rect& ct = mContentInsets;
  if (mComponentImage) {
    g->DrawNinePatch(Rect(bg.mX, bg.mY, mWidth - bg.mX - bg.mWidth, mHeight - bg.mY - bg.mHeight),
                     mComponentImage.get());
  } else {
    g->SetColor(GetColorOr(kPanelOutline, Color(255, 255, 255)));
    g->DrawRect(12, 12, mWidth - 25, mHeight - 25);
    g->SetColor(GetColorOr(kPanelFill, Color(80, 80, 80)));
    g->FillRect(13, 13, mWidth - 26, mHeight - 26);
    g->SetColor(Color(0, 0, 0, 128));
    // The translucent strip on the right ends at mHeight - 12, where the bottom one begins, so the
    // corner is not darkened twice.
    g->FillRect(mWidth - 12, 24, 12, mHeight - 36);
    g->FillRect(24, mHeight - 12, mWidth - 24, 12);
  }
  int y = ct.mY + bg.mY;
  if (!mDialogHeader.empty() && mHeaderFont) {
    y += mHeaderFont->GetAscent() - mHeaderFont->GetAscentPadding();
    g->SetFont(mHeaderFont);
    g->SetColor(GetColor(kHeader));
    DrawCenteredText(g, y, mDialogHeader);
    // y stood at the header's baseline; this adds the part below the baseline and the gap to reach
    // the top of the body.
    y += mHeaderFont->GetHeight() - mHeaderFont->GetAscent() + mSpaceAfterHeader;
  }
  g->SetFont(mLinesFont);
  g->SetColor(GetColor(kLines));
  y += DrawWrappedText(g, Rect(ct.mX + bg.mX + 2, y, mWidth - ct.mWidth - bg.mX - ct.mX - bg.mWidth - 4, 0),
                       mDialogLines, LineSpacing_(), mTextAlign);
  if (!mDialogFooter.empty() && mButtonMode != kFooterButton && mHeaderFont) {
    y += mHeaderFont->GetLineSpacing() + 8;
    g->SetFont(mHeaderFont);
    g->SetColor(GetColor(kFooter));
    DrawCenteredText(g, y, mDialogFooter);
  }
}

void Dialog::MouseDownButton(int x, int y, int button, int clickCount) {
  // Only the first press of a click series starts a drag, and MouseDrag does nothing until one has
  // started.
  if (clickCount != 1) return;
  SetAppCursorKind_(2);
  mDragMouseX = x;
  mDragMouseY = y;
  mDragging = true;
}

void Dialog::MouseDrag(int x, int y) {
  if (!mDragging) return;
  const int areaWidth = mManager ? mManager->mWidth : 0;
  const int areaHeight = mManager ? mManager->mHeight : 0;
  // At most 8 pixels may stick out on any side.
  const int newX = Limit(mX + x - mDragMouseX, -8, areaWidth - mWidth + 8);
  const int newY = Limit(mY + y - mDragMouseY, -8, areaHeight - mHeight + 8);
  // The grab point slides when the dialog stops, so it follows the mouse again on the way back.
  mDragMouseX = Limit(x + mX - newX, 8, mWidth - 9);
  // Mouse positions are relative to the dialog. With mY 0, a grab at 50 and the mouse at 20, the
  // dialog would go to -30 but stops at -8; the grab point becomes 20 + 0 + 8 = 28, where the
  // mouse now is inside the moved dialog.
  mDragMouseY = Limit(y + mY - newY, 8, mHeight - 9);
  Move(newX, newY);
}

void Dialog::MouseUpButton(int x, int y, int button, int clickCount) {
  mDragging = false;
  SetAppCursorKind_(0);
}

void Dialog::OnButtonDown(int id) {
  if ((id == kFirstButtonId || id == kSecondButtonId) && mDialogListener) mDialogListener->OnDialogButtonDown(mId, id);
}

void Dialog::OnButtonClick(int id) {
  if (id != kFirstButtonId && id != kSecondButtonId) return;
  // Stored before the listener is called, so the listener can already read the answer.
  mResult = id;
  if (mDialogListener) mDialogListener->OnDialogButtonClick(mId, id);
}

int Dialog::RunUntilAnswered(bool close) {
  LoomAppBase* app = mManager ? mManager->GetApp() : CurrentApp;
  if (!app) return mResult;
  bool updated = false;
  // The loop also ends when the update step returns false. The result can then still be kNoResult,
  // and callers must be ready for it.
  while (mManager && mResult == kNoResult && app->UpdateAppStep(&updated)) {
  }
  if (close) app->CloseDialog(mId);
  return mResult;
}

}  // namespace Loom
