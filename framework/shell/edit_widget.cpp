/*
 * Implements a one-line text field with selection, clipboard, one level of undo and an optional
 * password mask. KeyDown and KeyChar both lead to HandleKey, the first with a zero character and
 * the second with a zero key; it edits the text, applies the limits and lets the listener refuse
 * the outcome. The state is a set of character indices: mCursorPos, mHilitePos for the other end
 * of the selection (-1 for none) and mLeftPos for the first character shown. Measuring, hit
 * testing and drawing use the display string, which has the same length as the real text, so the
 * indices fit both.
 */
#include "framework/shell/edit_widget.h"

#include <algorithm>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/string_utils.h"
#include "framework/shell/widget_manager.h"
#include "win32/caret.h"

namespace Loom {

EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mListener(listener) {
  static const int kColors[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
  SetColorTableRGB(kColors, 5);
}

int EditWidget::Width_(const std::shared_ptr<Font>& font, const std::wstring& text) {
  return font ? font->StringWidth(text) : 0;
}

bool EditWidget::KeyHeld_(int key) {
  // An attached field reads its own manager's key table and a detached one that of the
  // application's manager. With neither, the key counts as not held.
  LoomAppBase* app = mManager ? mManager->GetApp() : CurrentApp;
  if (mManager) return mManager->mKeyDown[key];
  return app && app->GetWidgetManager() && app->GetWidgetManager()->GetKeyTable()[key];
}

const std::wstring& EditWidget::GetDisplayString() {
  if (mPasswordChar == 0) return mString;
  // All characters of the mask are alike, so it needs rebuilding only when the length differs.
  // This relies on the password character staying the same once the mask is made.
  if (mHiddenString.size() != mString.size()) mHiddenString.assign(mString.size(), mPasswordChar);
  return mHiddenString;
}

bool EditWidget::IsWordChar(wchar_t c) {
  // The hexadecimal range covers the Cyrillic letters from capital A to small ya. Letters outside
  // the listed ranges, accented Latin ones included, act as word breaks.
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
         (c >= 0x0410 && c <= 0x044F) || c == L'_';
}

int EditWidget::VisibleWidthTo_(int index) {
  const std::wstring& shown = GetDisplayString();
  // Both ends are clamped to the text so that substr never starts past its end. The result is
  // negative for an index left of the first visible character, and Draw clamps that.
  const int left = std::min<int>(mLeftPos, static_cast<int>(shown.size()));
  const int to = std::min<int>(std::max(index, 0), static_cast<int>(shown.size()));
  return Width_(mFont, shown.substr(0, to)) - Width_(mFont, shown.substr(0, left));
}

int EditWidget::CharIndexAt(int x, int y) {
  const std::wstring& shown = GetDisplayString();
  int result = 0;
  for (int i = mLeftPos; i < static_cast<int>(shown.size()); ++i) {
    const int w1 = Width_(mFont, shown.substr(mLeftPos, i - mLeftPos));
    const int w2 = Width_(mFont, shown.substr(mLeftPos, i - mLeftPos + 1));
    // A position moves past a character once x reaches its middle plus 5 pixels. With mLeftPos 0
    // and characters 10 wide the thresholds are 10 and 20, so x 12 gives index 1.
    if (x >= (w1 + w2) / 2 + 5) result = i + 1;
  }
  return result;
}

void EditWidget::SelectWord() {
  const std::wstring& shown = GetDisplayString();
  const int length = static_cast<int>(shown.size());
  if (mCursorPos >= length) return;
  // Spreads both ends outward from the cursor. In "one two" with the cursor at 5, mHilitePos goes
  // back to 4 and mCursorPos ends at 7, one past the last letter. In a masked field the mask
  // decides the borders, not the hidden words.
  mHilitePos = mCursorPos;
  while (mHilitePos > 0 && IsWordChar(shown[mHilitePos - 1])) --mHilitePos;
  while (mCursorPos < length - 1 && IsWordChar(shown[mCursorPos + 1])) ++mCursorPos;
  if (mCursorPos < length) ++mCursorPos;
}

void EditWidget::SetFont(const std::shared_ptr<Font>& font, const std::shared_ptr<Font>& widthCheckFont) {
  mFont = font;
  // Drops the earlier check fonts too, so AddWidthCheckFont has to be called after this. The -1
  // makes the check fall back on mMaxPixels.
  mWidthCheckFonts.clear();
  if (widthCheckFont) mWidthCheckFonts.push_back(WidthCheck{widthCheckFont, -1});
}

void EditWidget::AddWidthCheckFont(const std::shared_ptr<Font>& font, int maxPixels) {
  mWidthCheckFonts.push_back(WidthCheck{font, maxPixels});
}

void EditWidget::SetText(const std::wstring& text, bool scrollToStart) {
  mString = text;
  mCursorPos = static_cast<int>(mString.size());
  // With the cursor at the end and the other end at 0, the whole new text is selected and the next
  // typed character replaces it. The length limits and the listener's filters are not applied
  // here.
  mHilitePos = 0;
  if (scrollToStart) {
    mLeftPos = 0;
  } else {
    ScrollToCursor(true);
  }
  MarkDirty();
}

void EditWidget::ScrollToCursor(bool bigSteps) {
  // Steps of ten characters bring some of the surrounding text into view at once, while single
  // steps scroll no further than needed.
  const int step = bigSteps ? 10 : 1;
  while (mCursorPos < mLeftPos) {
    mLeftPos = std::max(0, mLeftPos - step);
    MarkDirty();
  }
  // The text area is 8 pixels narrower than the field, 4 on each side as in Draw. A field under 9
  // pixels has no such area to scroll in.
  if (!mFont || mWidth < 9) return;
  const int last = std::max(0, static_cast<int>(GetDisplayString().size()) - 1);
  // A character wider than the whole field would keep the cursor out of view for ever: the
  // scrolling stops at the last character.
  while (VisibleWidthTo_(mCursorPos) >= mWidth - 8 && mLeftPos < last) {
    mLeftPos = std::min(mLeftPos + step, last);
    MarkDirty();
  }
}

// Cuts characters off the end until the text fits. Without check fonts the field's own font is
// measured; otherwise the text must fit every check font that has a limit, its own maxPixels if
// positive, else mMaxPixels. It measures the real text, not the mask, and leaves the cursor for
// HandleKey to clamp.
void EditWidget::EnforceMaxPixels() {
  if (mWidthCheckFonts.empty()) {
    if (mMaxPixels > 0)
      while (!mString.empty() && Width_(mFont, mString) > mMaxPixels) mString.pop_back();
    return;
  }
  for (const WidthCheck& check : mWidthCheckFonts) {
    if (!check.font) continue;
    const int limit = check.maxPixels > 0 ? check.maxPixels : mMaxPixels;
    if (limit <= 0) continue;
    while (!mString.empty() && check.font->StringWidth(mString) > limit) mString.pop_back();
  }
}

// Callers must make sure there is a selection: with mHilitePos at -1 the start would be -1, which
// is no valid position for erase.
void EditWidget::DeleteSelection_() {
  const int start = std::min(mCursorPos, mHilitePos);
  const int end = std::max(mCursorPos, mHilitePos);
  mString.erase(start, end - start);
  mCursorPos = start;
  mHilitePos = -1;
}

void EditWidget::HandleKey(int key, wchar_t c) {
  // Backspace is handled as key 8, so its character is dropped. Keys 16 and 17 are Shift and Ctrl
  // themselves; letting them through would drop the selection before Ctrl+C could copy it.
  if (c == 8 || key == 16 || key == 17) return;
  const bool shift = KeyHeld_(16);
  const bool ctrl = KeyHeld_(17);
  // Shift anchors a selection at the cursor before it moves. If the key turns out not to move it,
  // both ends are equal and the anchor is cleared near the end.
  if (shift && mHilitePos == -1) mHilitePos = mCursorPos;
  const std::wstring oldString = mString;
  const int oldCursor = mCursorPos;
  const int oldHilite = mHilitePos;
  bool dropSelection = !shift;
  bool changed = false;
  LoomAppBase* app = CurrentApp;

  // 3 and 24 are the characters of Ctrl+C and Ctrl+X. The copy is taken from the display string,
  // so a masked field gives out its mask and not the text.
  if (c == 3 || c == 24) {
    if (HasSelection_()) {
      const int start = std::min(mCursorPos, mHilitePos);
      const int end = std::max(mCursorPos, mHilitePos);
      if (app) app->CopyToClipboard(NarrowString(GetDisplayString().substr(start, end - start)));
      if (c == 24) {
        DeleteSelection_();
        changed = true;
      }
    }
  } else if (c == 22) {
    const std::wstring clip = app ? WidenBytes(app->GetClipboardText()) : std::wstring();
    if (!clip.empty()) {
      std::wstring kept;
      // The field holds one line, so a paste ends at the first line break. Characters the font has
      // no width for or the listener refuses are left out, and the rest still goes in.
      for (wchar_t ch : clip) {
        if (ch == L'\r' || ch == L'\n') break;
        if (mFont && mFont->CharWidth(ch) > 0 && (!mListener || mListener->FilterChar(mId, ch))) kept.push_back(ch);
      }
      if (HasSelection_()) DeleteSelection_();
      mString.insert(std::min<size_t>(mCursorPos, mString.size()), kept);
      mCursorPos += static_cast<int>(kept.size());
      mHilitePos = -1;
      changed = true;
    }
  } else if (c == 26) {
    // Swapping makes a second Ctrl+Z a redo. The changed flag stays false so that the code at the
    // end does not overwrite the state just stored.
    std::swap(mString, mUndoString);
    std::swap(mCursorPos, mUndoCursor);
    std::swap(mHilitePos, mUndoHilitePos);
    mLastModifyIdx = -1;
    dropSelection = false;
  } else {
    const std::wstring& shown = GetDisplayString();
    const int length = static_cast<int>(shown.size());
    switch (key) {
      case 8:
        if (HasSelection_()) {
          DeleteSelection_();
          changed = true;
        } else {
          if (mCursorPos > 0) {
            mString.erase(mCursorPos - 1, 1);
            --mCursorPos;
            // Adjacent edits share one undo step, because only a break in the run sets changed.
            // Backspace at cursor 5 stores 3, so the next one at 4 equals 3 + 1 and joins the same
            // step.
            if (oldCursor != mLastModifyIdx + 1) changed = true;
          }
          mHilitePos = -1;
          mLastModifyIdx = oldCursor - 2;
        }
        break;
      case 13:
        if (mListener) mListener->OnEditEnter(mId, mString);
        break;
      case 35:
        mCursorPos = static_cast<int>(mString.size());
        break;
      case 36:
        mCursorPos = 0;
        break;
      case 37:
        // Ctrl+Left passes the separators first and then the word before them: in "one two" it
        // goes from 7 to 4, and from there to 0.
        if (ctrl) {
          while (mCursorPos > 0 && !IsWordChar(shown[mCursorPos - 1])) --mCursorPos;
          while (mCursorPos > 0 && IsWordChar(shown[mCursorPos - 1])) --mCursorPos;
        } else if (shift || !HasSelection_()) {
          // May reach -1 at the start of the text; the clamp after the switch brings it back to 0.
          --mCursorPos;
        } else {
          // Without Shift, a selection collapses to its left end instead of moving the cursor one
          // further.
          mCursorPos = std::min(mCursorPos, mHilitePos);
        }
        break;
      case 39:
        // These loops look one character ahead and stop just before the target, and the increment
        // below takes the last step. In "one two" they go from 0 to 3, and the increment lands on
        // 4, the start of the next word.
        if (ctrl) {
          while (mCursorPos < length - 1 && IsWordChar(shown[mCursorPos + 1])) ++mCursorPos;
          while (mCursorPos < length - 1 && !IsWordChar(shown[mCursorPos + 1])) ++mCursorPos;
        }
        if (shift || mHilitePos == -1) {
          ++mCursorPos;
        } else if (mCursorPos < mHilitePos) {
          mCursorPos = mHilitePos;
        }
        break;
      case 46:
        if (HasSelection_()) {
          DeleteSelection_();
          changed = true;
        } else {
          if (mCursorPos < static_cast<int>(mString.size())) {
            mString.erase(mCursorPos, 1);
            // Delete leaves the cursor where it is, so a run of deletes is recognized by the same
            // index and not by the next one.
            if (mCursorPos != mLastModifyIdx) changed = true;
          }
          mLastModifyIdx = mCursorPos;
        }
        break;
      default:
        if (c != 0 && mFont && mFont->CharWidth(c) > 0 && (!mListener || mListener->FilterChar(mId, c))) {
          if (HasSelection_()) {
            DeleteSelection_();
            changed = true;
          } else {
            // Typing at 5 stores 5 and leaves the cursor at 6, which equals 5 + 1, so characters
            // typed in a row are undone together.
            if (mCursorPos != mLastModifyIdx + 1) changed = true;
            mLastModifyIdx = mCursorPos;
          }
          mString.insert(std::min<size_t>(mCursorPos, mString.size()), 1, c);
          ++mCursorPos;
          mHilitePos = -1;
          ScrollToCursor(false);
        } else if (c != 0) {
          // A refused character leaves the selection as it was.
          dropSelection = false;
        }
        break;
    }
  }

  // A negative mMaxChars means no limit. Both limits cut the end of the text, so typing in the
  // middle of a full field pushes out the last character. They run before the clamping, since they
  // can leave the cursor past the new end.
  if (mMaxChars >= 0 && static_cast<int>(mString.size()) > mMaxChars) mString.resize(mMaxChars);
  EnforceMaxPixels();
  const int length = static_cast<int>(mString.size());
  mCursorPos = std::max(0, std::min(mCursorPos, length));
  if (mHilitePos > length) mHilitePos = length;
  if (mCursorPos != oldCursor) {
    // Restarting the blink keeps the cursor visible while it moves.
    mBlinkAcc = 0;
    mShowingCursor = true;
  }
  ScrollToCursor(true);
  if (dropSelection || mHilitePos == mCursorPos) mHilitePos = -1;

  // The listener judges the finished text, after the limits. A refusal puts back the text, cursor
  // and selection saved on entry.
  if (mListener && !mListener->FilterText(mId, mString)) {
    mString = oldString;
    mCursorPos = oldCursor;
    mHilitePos = oldHilite;
  } else if (changed) {
    mUndoString = oldString;
    mUndoCursor = oldCursor;
    mUndoHilitePos = oldHilite;
  }
  MarkDirty();
}

void EditWidget::KeyDown(int key) {
  // The letter keys 'A' to 'Y' are left to their characters.
  if (key < 65 || key >= 90) {
    if (!mListener || mListener->FilterKey(mId, key)) HandleKey(key, 0);
  }
  Widget::KeyDown(key);
}

void EditWidget::KeyChar(wchar_t c) { HandleKey(0, c); }

void EditWidget::MouseDownButton(int x, int y, int button, int clickCount) {
  mHilitePos = -1;
  mCursorPos = CharIndexAt(x, y);
  if (clickCount > 1) {
    mHadDoubleClick = true;
    SelectWord();
  }
  MarkDirty();
  ScrollToCursor(false);
}

void EditWidget::MouseDrag(int x, int y) {
  // The first drag step anchors the selection where the button went down; later steps move only
  // the cursor end.
  if (mHilitePos == -1) mHilitePos = mCursorPos;
  mCursorPos = CharIndexAt(x, y);
  MarkDirty();
  ScrollToCursor(false);
}

void EditWidget::MouseUpButton(int x, int y, int button, int clickCount) {
  if (mHilitePos == mCursorPos) mHilitePos = -1;
  // After a double click the word is selected afresh at the release point, which replaces whatever
  // a small drag in between did to the selection.
  if (mHadDoubleClick) {
    mHilitePos = -1;
    mCursorPos = CharIndexAt(x, y);
    mHadDoubleClick = false;
    SelectWord();
  }
  MarkDirty();
}

void EditWidget::MouseEnter() { SetAppCursorKind_(3); }

void EditWidget::MouseLeave() { SetAppCursorKind_(0); }

void EditWidget::UpdateCaretPosition() {
  LoomAppBase* app = CurrentApp;
  if (!app) return;
  const POINT at = GetAbsolutePosition();
  // Keeps the caret at least 10 pixels inside the application's area, even when the field itself
  // lies partly outside.
  const int x = std::max(10, std::min<int>(at.x, app->mWidth - 10));
  const int y = std::max(10, std::min<int>(at.y, app->mHeight - 10));
  SetCaretPos(x, y);
}

void EditWidget::GotFocus() {
  Widget::GotFocus();
  // The field paints its own cursor, so the system caret is made only in tablet mode. It is
  // created on gaining focus and destroyed in LostFocus, because a caret is shared by the thread's
  // windows.
  if (CurrentApp && CurrentApp->mTabletPC) {
    CreateCaret(CurrentApp->GetMainWindow(), nullptr, 0, 0);
    UpdateCaretPosition();
    ShowCaret(CurrentApp->GetMainWindow());
  }
  mShowingCursor = true;
  mBlinkAcc = 0;
  MarkDirty();
}

void EditWidget::LostFocus() {
  Widget::LostFocus();
  if (CurrentApp && CurrentApp->mTabletPC) {
    HideCaret(CurrentApp->GetMainWindow());
    DestroyCaret();
  }
  mShowingCursor = false;
  MarkDirty();
}

void EditWidget::Update() {
  Widget::Update();
  if (!mHasFocus) return;
  if (CurrentApp && CurrentApp->mTabletPC) UpdateCaretPosition();
  // The cursor flips on every (mBlinkDelay + 1)th update: a delay of 40 means every 41 updates.
  if (++mBlinkAcc > mBlinkDelay) {
    MarkDirty();
    mBlinkAcc = 0;
    mShowingCursor = !mShowingCursor;
  }
}

void EditWidget::MarkDirty() {
  if (!mParent) {
    mDirty = true;
    return;
  }
  // A background that is not fully opaque lets what lies behind show through, so redrawing the
  // field alone would not be enough.
  if (GetColor(kBackground).mAlpha == 255) {
    mParent->MarkChildDirty(this);
  } else {
    mParent->MarkChildDirtyDeep(this);
  }
}

void EditWidget::Resize(int x, int y, int width, int height) {
  Widget::Resize(x, y, width, height);
  // A narrower field may have left the cursor outside the visible part.
  ScrollToCursor(false);
}

void EditWidget::Draw(Graphics* g) {
  if (!mFont) mFont = MakeSystemFont("Arial Unicode MS", 10, 0);
  g->SetColor(GetColor(kBackground));
  g->FillRect(0, 0, mWidth, mHeight);
  const int fontHeight = mFont ? mFont->GetHeight() : 0;
  const int ascent = mFont ? mFont->GetAscent() : 0;
  const std::wstring& shown = GetDisplayString();
  // mLeftPos can lie past the end after the text has become shorter, and substr would throw there.
  const std::wstring visible = shown.substr(std::min<size_t>(mLeftPos, shown.size()));
  const int textY = (mHeight - fontHeight) / 2 + ascent;

  std::unique_ptr<Graphics> pass(g->Clone());
  pass->SetFont(mFont);
  pass->SetClipRect(4, 0, mWidth - 8, mHeight);
  pass->SetColor(GetColor(kText));
  pass->DrawString(visible, 4, textY);

  int cursorX = VisibleWidthTo_(mCursorPos);
  // The cursor is drawn as a selection 2 pixels wide. When the blink hides it, the next line moves
  // cursorX by the same 2 pixels, so the band shrinks to nothing.
  int otherX = mHilitePos != -1 ? VisibleWidthTo_(mHilitePos) : cursorX + 2;
  if (!mShowingCursor) cursorX += 2;
  // Clamping keeps a selection that runs beyond the visible text out of the 4-pixel margins.
  cursorX = std::max(0, std::min(cursorX, mWidth - 8));
  otherX = std::max(0, std::min(otherX, mWidth - 8));
  const Rect band(std::min(cursorX, otherX) + 4, (mHeight - fontHeight) / 2, std::abs(otherX - cursorX), fontHeight);
  std::unique_ptr<Graphics> selection(g->Clone());
  selection->SetFont(mFont);
  selection->SetClipRect(band);
  // Without focus the band is not filled and its text is redrawn in the normal color, so neither
  // cursor nor selection shows unless mDrawSelOverride is set.
  if (mHasFocus || mDrawSelOverride) {
    selection->SetColor(GetColor(kSelection));
    selection->FillRect(band);
    selection->SetColor(GetColor(kSelectedText));
  } else {
    selection->SetColor(GetColor(kText));
  }
  // The same text at the same place as in the first pass, but clipped to the band, so only the
  // selected part changes color, even through the middle of a character.
  selection->DrawString(visible, 4, textY);

  g->SetColor(GetColor(kOutline));
  g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

}  // namespace Loom
