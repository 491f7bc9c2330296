#pragma once
// A list of text lines skinned from a skin path. Lines too wide for the list are shown shortened
// with "..." while the whole text stays readable; a skinned scroll bar is there only while the
// lines do not fit. Game code reacts to a click and a double click on a line.
#include <functional>
#include <memory>
#include <string>

#include "framework/shell/list_widget.h"

namespace Loom {
class Image;
class WidgetContainer;
}  // namespace Loom

namespace quern::loom {

class ScrollBar;

namespace impl {

// The listener shared by every list box: finds the box by the widget id.
class LBListener : public Loom::ListListener {
 public:
  void OnListItemClicked(int id, int index, int click_count) override;
  void OnListRemoved(int id) override;
  void OnListHighlightChanged(int id, int old_index, int new_index) override;
};

}  // namespace impl

class ListBox : public Loom::ListWidget {
 public:
  // Reads the skin at the path (its "/font" is required) and joins the parent.
  ListBox(Loom::WidgetContainer* parent, const std::string& skin_path);
  ~ListBox() override;

  void Draw(Loom::Graphics* g) override;
  void MouseLeave() override;

  // Selects the line; answers the select function's answer, 0 without one.
  virtual int on_item_clicked(int index);
  virtual void on_item_double_clicked(int index);
  virtual void on_highlight_changed(int new_index, int old_index);
  // The scroll bar made when the lines overflow: by default one skinned at path + "/scrollbar".
  virtual std::shared_ptr<ScrollBar> create_scroll_bar();

  // Answers the new line's index.
  int add_line(const std::wstring& text);
  // Keeps the selection on a line: none when the list is empty.
  void remove_line(int index);
  void remove_all();
  // The whole text as added; "" for an index that names no line.
  std::wstring line(int index) const;
  int line_count() { return GetLineCount(); }
  int selected_index() const { return mSelectIndex; }
  void set_selected_index(int index);
  const std::string& skin_path() const;
  void focus();
  // Null while the lines fit.
  const std::shared_ptr<ScrollBar>& scroll_bar() const;
  void set_on_double_click(std::function<void(int)> on_double_click);
  void set_on_select(std::function<int(int)> on_select);

 private:
  struct Record;

  void apply_skin_();
  void update_scroll_bar_();

  std::unique_ptr<Record> record_;
};

}  // namespace quern::loom
