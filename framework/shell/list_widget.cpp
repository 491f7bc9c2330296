/*
 * Shows lines of text as one column of a table and turns mouse movement into a highlight and
 * clicks into listener calls. Adding, removing, sorting, colouring, selecting and highlighting
 * walk the whole chain of linked lists, so that one index means the same row in each column, while
 * SetLine and FindLine work on a single column. Scrolling arrives through OnScrolled, which stores
 * a position counted in lines, fractions included; Draw and MouseMove both convert between that
 * position and pixels. Changes mark the affected lists dirty and leave the painting to Draw.
 */
#include "framework/shell/list_widget.h"

#include <algorithm>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/shell/scrollbar_widget.h"
#include "framework/shell/widget_manager.h"

namespace Loom {

// Takes the row height from the font given here; without one it stays -1, which makes ItemHeight_
// ask the current font at each use. The colours follow the order of ColorIndex.
ListWidget::ListWidget(int id, const std::shared_ptr<Font>& font, ListListener* listener)
    : mId(id), mFont(font), mListener(listener), mItemHeight(font ? font->GetHeight() : -1) {
  static const int kColors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                   {0, 0, 192},     {0, 0, 128},     {255, 255, 255}};
  SetColorTableRGB(kColors, 6);
}

int ListWidget::ItemHeight_() { return mItemHeight != -1 ? mItemHeight : (mFont ? mFont->GetHeight() : 0); }

ListWidget* ListWidget::ChainHead() {
  ListWidget* head = this;
  while (head->mPrevList) head = head->mPrevList;
  return head;
}

// Built afresh from the head at each call, so the result is the same whichever column is asked.
std::vector<ListWidget*> ListWidget::Chain() {
  std::vector<ListWidget*> chain;
  for (ListWidget* list = ChainHead(); list; list = list->mNextList) chain.push_back(list);
  return chain;
}

std::wstring ListWidget::SortKeyFor(int index) {
  std::wstring key = GetStringAt(index);
  // Zeros in front let numbers sort as text: at width 3, "7" becomes "007" and comes before "012",
  // whereas plain "12" would come before "7".
  if (static_cast<int>(key.size()) < mSortKeyWidth) key.insert(0, mSortKeyWidth - key.size(), L'0');
  if (mNextList) {
    const std::wstring next = mNextList->SortKeyFor(index);
    // The columns to the right take part in the key, so they decide between equal texts here; with
    // mSortFromChild the next column's key counts first.
    key = mSortFromChild ? next + key : key + next;
  }
  return key;
}

// Sorts the rows by the head's combined keys, whichever column is asked, and then applies the
// resulting order to each column. Lines b, a, c give the order 1, 0, 2, where each entry is the
// old index of the row that moves there.
void ListWidget::Sort(bool ascending) {
  ListWidget* head = ChainHead();
  const int count = head->GetLineCount();
  std::vector<std::wstring> keys(count);
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) {
    keys[i] = head->SortKeyFor(i);
    order[i] = i;
  }
  for (int pass = 0; pass < count - 1; ++pass) {
    for (int j = count - 1; j > pass; --j) {
      // Equal keys are not swapped, so such rows keep their relative order in either direction.
      const int cmp = keys[j - 1].compare(keys[j]);
      if ((ascending && cmp > 0) || (!ascending && cmp < 0)) {
        std::swap(keys[j - 1], keys[j]);
        std::swap(order[j - 1], order[j]);
      }
    }
  }
  for (ListWidget* list : Chain()) {
    std::vector<std::wstring> lines;
    std::vector<Color> colors;
    for (int from : order) {
      // A column may hold fewer lines or colours than the head; indices it lacks are skipped.
      if (from < static_cast<int>(list->mLines.size())) lines.push_back(list->mLines[from]);
      if (from < static_cast<int>(list->mLineColors.size())) colors.push_back(list->mLineColors[from]);
    }
    list->mLines.swap(lines);
    list->mLineColors.swap(colors);
    list->MarkDirty();
  }
}

std::wstring ListWidget::GetStringAt(int index) {
  if (index < 0 || index >= GetLineCount()) return std::wstring();
  return mLines[index];
}

// Inserts a row through the whole chain and returns its index. The sorted position is judged by
// this column alone and presumes its lines are already ascending; an equal text goes behind the
// existing ones, so "b" added to a, b, c gets index 2.
int ListWidget::AddLine(const std::wstring& text, bool sorted) {
  int index = GetLineCount();
  if (sorted) {
    for (int i = 0; i < GetLineCount(); ++i) {
      if (mLines[i].compare(text) > 0) {
        index = i;
        break;
      }
    }
  }
  const Color color = GetColor(kLineText);
  for (ListWidget* list : Chain()) {
    const size_t at = std::min<size_t>(index, list->mLines.size());
    // The other columns receive "-" as a placeholder, which keeps the rows aligned until SetLine
    // fills them in.
    list->mLines.insert(list->mLines.begin() + at, list == this ? text : std::wstring(L"-"));
    list->mLineColors.insert(list->mLineColors.begin() + std::min<size_t>(at, list->mLineColors.size()), color);
    list->MarkDirty();
  }
  if (mScrollbar) mScrollbar->SetMaxValue(GetLineCount());
  return index;
}

void ListWidget::SetLine(int index, const std::wstring& text) {
  if (index < 0 || index >= GetLineCount()) return;
  mLines[index] = text;
  MarkDirty();
}

int ListWidget::FindLine(const std::wstring& text) {
  for (int i = 0; i < GetLineCount(); ++i)
    if (mLines[i] == text) return i;
  return -1;
}

// Colours the row of the first match across all columns. Without a match FindLine gives -1, which
// SetLineColor ignores.
void ListWidget::SetColorByText(const std::wstring& text, const Color& color) { SetLineColor(FindLine(text), color); }

void ListWidget::SetLineColor(int index, const Color& color) {
  for (ListWidget* list : Chain()) {
    if (index < 0 || index >= static_cast<int>(list->mLineColors.size())) continue;
    list->mLineColors[index] = color;
    list->MarkDirty();
  }
}

void ListWidget::RemoveLine(int index) {
  // -1 is FindLine's answer for no match, so its result can be passed straight in.
  if (index == -1) return;
  for (ListWidget* list : Chain()) {
    if (index >= 0 && index < static_cast<int>(list->mLines.size())) list->mLines.erase(list->mLines.begin() + index);
    if (index >= 0 && index < static_cast<int>(list->mLineColors.size()))
      list->mLineColors.erase(list->mLineColors.begin() + index);
    list->MarkDirty();
  }
  if (mScrollbar) mScrollbar->SetMaxValue(GetLineCount());
}

void ListWidget::RemoveAll() {
  for (ListWidget* list : Chain()) {
    list->mLines.clear();
    list->mLineColors.clear();
    // Set directly rather than through SetHighlight_, so listeners get no highlight notice when
    // the lists are emptied.
    list->mHighlightIndex = -1;
    list->mSelectIndex = -1;
    list->MarkDirty();
  }
  if (mScrollbar) mScrollbar->SetMaxValue(0);
}

int ListWidget::PreferredWidth() {
  if (mLines.empty()) return 16;
  int widest = 0;
  for (const std::wstring& line : mLines) widest = std::max(widest, mFont ? mFont->StringWidth(line) : 0);
  return widest + 16;
}

// The 8 are the margins of 4 pixels above and below the lines that Draw leaves.
int ListWidget::PreferredHeight() { return ItemHeight_() * GetLineCount() + 8; }

// The index is not checked against the lines: Draw only compares it, so -1 simply shows no
// selection.
void ListWidget::SelectLine(int index) {
  for (ListWidget* list : Chain()) {
    list->mSelectIndex = index;
    list->MarkDirty();
  }
}

void ListWidget::OnScrolled(int id, double value) {
  // Passed on to the right only. For the whole table to move together, the call has to reach the
  // first column.
  if (mNextList) mNextList->OnScrolled(id, value);
  mPosition = value;
  MarkDirty();
}

void ListWidget::Resize(int x, int y, int width, int height) {
  Widget::Resize(x, y, width, height);
  const int item = ItemHeight_();
  // Lines per page, fractions included: height 118 and rows of 20 give 5.5. When not even one row
  // fits between the margins, the page counts as one line.
  mPageSize = item + 8 < height ? (height - 8) / static_cast<double>(item) : 1.0;
  if (mScrollbar) mScrollbar->SetPageSize(mPageSize);
}

void ListWidget::ZOrderChanged() {
  WidgetManager* manager = GetManager();
  if (!manager) return;
  if (mNextList) manager->PlaceAbove(mNextList, this);
  if (mScrollbar) manager->PlaceAbove(mScrollbar, this);
}

void ListWidget::SetHighlight_(int index) {
  for (ListWidget* list : Chain()) {
    const int old = list->mHighlightIndex;
    list->mHighlightIndex = index;
    // Each column tells its own listener under its own id, after its index has been changed, and
    // only if it did change.
    if (old != index && list->mListener) list->mListener->OnListHighlightChanged(list->mId, old, index);
    list->MarkDirty();
  }
}

void ListWidget::MouseMove(int x, int y) {
  const int item = ItemHeight_();
  int index = item > 0 ? static_cast<int>((y - 4) / static_cast<double>(item) + mPosition) : -1;
  if (index < 0 || index >= GetLineCount()) index = -1;
  if (index != mHighlightIndex) SetHighlight_(index);
  SetAppCursorKind_(mHighlightIndex != -1 && mHandCursorOnHighlight ? 1 : 0);
}

void ListWidget::MouseLeave() {
  SetHighlight_(-1);
  SetAppCursorKind_(0);
}

void ListWidget::MouseDownButton(int x, int y, int button, int clickCount) {
  // The line comes from the highlight and not from x and y, so a click counts only after MouseMove
  // has found a line.
  if (mHighlightIndex != -1 && mListener) mListener->OnListItemClicked(mId, mHighlightIndex, clickCount);
}

void ListWidget::MouseWheel(int delta) {
  // Each wheel event moves by 5 lines whatever the size of delta; a positive delta goes towards
  // the start.
  if (!mScrollbar) return;
  if (delta > 0) mScrollbar->SetValue(mScrollbar->mValue - 5);
  if (delta < 0) mScrollbar->SetValue(mScrollbar->mValue + 5);
}

void ListWidget::OnDetached(WidgetManager* manager) {
  Widget::OnDetached(manager);
  if (mListener) mListener->OnListRemoved(mId);
}

void ListWidget::Draw(Graphics* g) {
  g->SetColor(GetColor(kBackground));
  g->FillRect(0, 0, mWidth, mHeight);
  std::unique_ptr<Graphics> text(g->Clone());
  // The text is clipped 4 pixels in on all sides, the selection bars only at top and bottom, so
  // that bars span the full width while partly scrolled rows are cut off alike.
  text->SetClipRect(4, 4, mWidth - 8, mHeight - 8);
  text->SetFont(mFont);
  std::unique_ptr<Graphics> bars(g->Clone());
  bars->SetClipRect(0, 4, mWidth, mHeight - 8);

  const int first = static_cast<int>(mPosition);
  const int last = std::min(static_cast<int>(mPosition) + static_cast<int>(mPageSize) + 1, GetLineCount() - 1);
  const int item = ItemHeight_();
  const int fontHeight = mFont ? mFont->GetHeight() : 0;
  const int ascent = mFont ? mFont->GetAscent() : 0;
  // Centres the text in rows taller than the font: a row of 20 with a font of 14 moves it down by
  // 3.
  const int textOffset = mItemHeight != -1 ? (mItemHeight - fontHeight) / 2 : 0;
  for (int i = first; i <= last; ++i) {
    const int y = static_cast<int>((i - mPosition) * item) + 4;
    if (i == mSelectIndex || (i == mHighlightIndex && mDrawSelectWhenHilited)) {
      bars->SetColor(GetColor(kSelection));
      bars->FillRect(0, y, mWidth, item);
    }
    // The highlight colour wins over the selected one. A colour table with fewer than six entries
    // has no kSelectedText, so a selected line then keeps its own colour.
    if (i == mHighlightIndex) {
      text->SetColor(GetColor(kHighlightText));
    } else if (i == mSelectIndex && mColors.size() >= 6) {
      text->SetColor(GetColor(kSelectedText));
    } else {
      text->SetColor(i < static_cast<int>(mLineColors.size()) ? mLineColors[i] : GetColor(kLineText));
    }
    const std::wstring& line = mLines[i];
    int x = 4;
    if (mJustify != 0) {
      const int width = mFont ? mFont->StringWidth(line) : 0;
      x = mJustify == 1 ? (mWidth - width) / 2 : mWidth - width - 4;
    }
    text->DrawString(line, x, y + ascent + textOffset);
  }
  // Drawn last, so the background and the full-width bars cannot cover the frame.
  if (mDrawOutline) {
    g->SetColor(GetColor(kOutline));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
  }
}

}  // namespace Loom
