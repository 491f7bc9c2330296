/*
 * Pairs the framework's list, which holds the lines as shown, with a record of their whole texts
 * under the same indexes. Adding, removing and clearing change both and then let
 * update_scroll_bar_ make or drop the scroll bar. Clicks and highlight changes reach one shared
 * listener, which finds the box by widget id in the registry and calls its on_ methods. Those run
 * the functions set by game code, if there are any.
 */
#include "src/quern/loom/gui/list_box.h"

#include <vector>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/shell/widget_container.h"
#include "framework/shell/widget_manager.h"
#include "src/quern/loom/gui/scroll_bar.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skinned_widget.h"
#include "src/quern/loom/gui/widget_registry.h"

namespace quern::loom {

namespace {

using ListBoxRegistry = impl::WidgetRegistry<ListBox, impl::LBListener>;

// Room the shortened lines leave for the scroll bar.
constexpr int kLineMargin = 30;

}  // namespace

// The constructor fills the fields by position, so their order and its list must change together.
struct ListBox::Record {
  std::string skin_path;
  std::shared_ptr<Loom::Image> background;
  std::function<void(int)> on_double_click;
  std::function<int(int)> on_select;
  std::vector<std::wstring> full_lines;
  Loom::WidgetContainer* parent;
  std::shared_ptr<ScrollBar> scroll_bar;
};

ListBox::ListBox(Loom::WidgetContainer* parent, const std::string& skin_path)
    : Loom::ListWidget(ListBoxRegistry::instance().add(this), nullptr, ListBoxRegistry::instance().listener()),
      record_(new Record{skin_path, nullptr, nullptr, nullptr, {}, parent, nullptr}) {
  // When a constructor throws, the destructor does not run, so the erase it would do has to happen
  // in the handler.
  try {
    apply_skin_();
  } catch (...) {
    // The half-made widget gives its id up, so the listener never finds it.
    ListBoxRegistry::instance().erase(mId);
    throw;
  }
  // Joins the parent last, once the skin has been read, so a failed construction leaves nothing
  // behind in the parent.
  if (parent) parent->AddWidget(this);
}

ListBox::~ListBox() {
  // The id goes first, so the listener cannot find a box that is being taken apart. The record
  // goes last because the parent is read from it.
  ListBoxRegistry::instance().erase(mId);
  leave_parent(record_->parent, *this);
  record_.reset();
}

void ListBox::apply_skin_() {
  const std::string& path = record_->skin_path;
  mFont = skin().font(path + "/font");
  place_from_skin(*this, path);
  // Looked up before the colours, because apply_skin_colors is told whether there is a picture.
  record_->background = skin().find_image(path + "/background");
  apply_skin_colors(*this, path,
                    {{"/background", kBackground},
                     {"/border", kOutline},
                     {"/text", kLineText},
                     {"/hilite", kHighlightText},
                     {"/select", kSelection},
                     {"/select_text", kSelectedText}},
                    record_->background != nullptr);
}

int ListBox::add_line(const std::wstring& text) {
  record_->full_lines.push_back(text);
  std::wstring shown = text;
  // A list 200 wide leaves 170 for the text. Without a font nothing can be measured and the line
  // is shown whole.
  const int room = mWidth - kLineMargin;
  if (mFont && mFont->StringWidth(text) > room) {
    shown = L"...";
    // Tries ever shorter beginnings and takes the first, so the longest, that fits: "abcd" is
    // tried as "abc...", "ab...", "a..." and "...". If none fits, the bare "..." set above stays.
    for (size_t n = text.size(); n-- > 0;) {
      std::wstring shortened = text.substr(0, n) + L"...";
      if (mFont->StringWidth(shortened) <= room) {
        shown = std::move(shortened);
        break;
      }
    }
  }
  // The whole text went to the end of full_lines, and line() looks it up by this index, so both
  // lists must keep the same order.
  const int index = AddLine(shown, false);
  update_scroll_bar_();
  return index;
}

void ListBox::remove_line(int index) {
  std::vector<std::wstring>& lines = record_->full_lines;
  // An index naming no line changes nothing, as in the framework's list.
  if (index >= 0 && index < static_cast<int>(lines.size())) lines.erase(lines.begin() + index);
  RemoveLine(index);
  update_scroll_bar_();
  // Counted after the removal. With four lines left, a selection at 4 lies past the end and moves
  // to 3.
  const int count = GetLineCount();
  if (count == 0) set_selected_index(-1);
  else if (mSelectIndex >= count) set_selected_index(count - 1);
}

void ListBox::remove_all() {
  RemoveAll();
  record_->full_lines.clear();
  update_scroll_bar_();
}

std::wstring ListBox::line(int index) const {
  const std::vector<std::wstring>& lines = record_->full_lines;
  return index >= 0 && index < static_cast<int>(lines.size()) ? lines[index] : std::wstring();
}

// Takes the index unchecked, with -1 for no selection, and does not call the select function.
void ListBox::set_selected_index(int index) {
  mSelectIndex = index;
  MarkDirty();
}

const std::string& ListBox::skin_path() const { return record_->skin_path; }

void ListBox::focus() {
  // Does nothing while the box has no manager.
  if (Loom::WidgetManager* manager = GetManager()) manager->SetFocus(this);
}

const std::shared_ptr<ScrollBar>& ListBox::scroll_bar() const { return record_->scroll_bar; }

void ListBox::set_on_double_click(std::function<void(int)> on_double_click) {
  record_->on_double_click = std::move(on_double_click);
}

void ListBox::set_on_select(std::function<int(int)> on_select) { record_->on_select = std::move(on_select); }

std::shared_ptr<ScrollBar> ListBox::create_scroll_bar() {
  return std::make_shared<ScrollBar>(record_->skin_path + "/scrollbar");
}

// Acts only when the need changes, so a bar that is still needed is kept and not made anew. Lines
// exactly as high as the list still fit.
void ListBox::update_scroll_bar_() {
  const bool overflows = PreferredHeight() > mHeight;
  if (overflows && !record_->scroll_bar) {
    record_->scroll_bar = create_scroll_bar();
    record_->scroll_bar->attach(this);
  } else if (!overflows && record_->scroll_bar) {
    record_->scroll_bar.reset();
  }
}

int ListBox::on_item_clicked(int index) {
  mark_dirty_deep(*this);
  // Selects before calling the select function, so that function already sees the new selection.
  SelectLine(index);
  return record_->on_select ? record_->on_select(index) : 0;
}

void ListBox::on_item_double_clicked(int index) {
  if (record_->on_double_click) record_->on_double_click(index);
}

void ListBox::on_highlight_changed(int, int) { mark_dirty_deep(*this); }

void ListBox::MouseLeave() {
  Loom::ListWidget::MouseLeave();
  mark_dirty_deep(*this);
}

void ListBox::Draw(Loom::Graphics* g) {
  // Drawn first, so that the lines lie over the picture.
  if (record_->background) g->DrawImage(record_->background, 0, 0);
  Loom::ListWidget::Draw(g);
}

namespace impl {

void LBListener::OnListItemClicked(int id, int index, int click_count) {
  ListBox* box = ListBoxRegistry::instance().find(id);
  if (!box) return;
  // A count of 2 goes to the double click alone and does not select again; counts other than 1 and
  // 2 are dropped.
  if (click_count == 1) box->on_item_clicked(index);
  if (click_count == 2) box->on_item_double_clicked(index);
}

void LBListener::OnListRemoved(int) {}

void LBListener::OnListHighlightChanged(int id, int old_index, int new_index) {
  // The framework passes the old index first, the box's method takes the new one first, so the two
  // are swapped here.
  if (ListBox* box = ListBoxRegistry::instance().find(id)) box->on_highlight_changed(new_index, old_index);
}

}  // namespace impl

}  // namespace quern::loom
