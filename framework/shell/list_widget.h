#pragma once
// Lines of text with a highlight under the mouse and a selected line, optionally scrolled by a
// scroll bar. Lists chained through their previous and next links are the columns of one table:
// they share the highlight, the selection, the line order and the scrolling.
#include <memory>
#include <string>
#include <vector>

#include "framework/shell/listeners.h"
#include "framework/shell/widget.h"

namespace Loom {

class Font;
class ScrollbarWidget;

class ListWidget : public Widget, public ScrollListener {
public:
  enum ColorIndex : int {
    kBackground = 0,
    kOutline = 1,
    kLineText = 2,
    kHighlightText = 3,
    kSelection = 4,
    kSelectedText = 5,
  };

  ListWidget(int id, const std::shared_ptr<Font>& font, ListListener* listener);

  virtual std::wstring SortKeyFor(int index);
  virtual void Sort(bool ascending);
  // "" for an index that names no line.
  virtual std::wstring GetStringAt(int index);
  virtual int AddLine(const std::wstring& text, bool sorted);
  // Ignored for an index that names no line.
  virtual void SetLine(int index, const std::wstring& text);
  virtual int GetLineCount() { return static_cast<int>(mLines.size()); }
  virtual int FindLine(const std::wstring& text);
  virtual void SetColorByText(const std::wstring& text, const Color& color);
  virtual void SetLineColor(int index, const Color& color);
  virtual void RemoveLine(int index);
  virtual void RemoveAll();
  virtual int PreferredWidth();
  virtual int PreferredHeight();
  virtual void SelectLine(int index);

  void OnScrolled(int id, double value) override;
  void Resize(int x, int y, int width, int height) override;
  void ZOrderChanged() override;
  void Draw(Graphics* g) override;
  void MouseMove(int x, int y) override;
  void MouseLeave() override;
  void MouseDownButton(int x, int y, int button, int clickCount) override;
  void MouseWheel(int delta) override;
  void OnDetached(WidgetManager* manager) override;

  // The first list of the chain, and every list of it in order.
  ListWidget* ChainHead();
  std::vector<ListWidget*> Chain();

  int mId;
  std::shared_ptr<Font> mFont;
  ScrollbarWidget* mScrollbar = nullptr;
  int mJustify = 0;  // 0 left, 1 centred, other right
  std::vector<std::wstring> mLines;
  std::vector<Color> mLineColors;
  double mPosition = 0.0;
  double mPageSize = 0.0;
  int mHighlightIndex = -1;
  int mSelectIndex = -1;
  ListListener* mListener;
  ListWidget* mPrevList = nullptr;
  ListWidget* mNextList = nullptr;
  bool mSortFromChild = false;
  int mSortKeyWidth = 0;
  bool mDrawOutline = true;
  int mItemHeight;
  bool mDrawSelectWhenHilited = false;
  bool mHandCursorOnHighlight = true;

protected:
  int ItemHeight_();
  void SetHighlight_(int index);
};

}  // namespace Loom
