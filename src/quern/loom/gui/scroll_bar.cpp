/*
 * Skins a framework scroll bar with images and ties it to a list. An end button's press reaches
 * its listener, which asks the owning bar to step its value, and scroll reports made to the bar's
 * listener go on to the attached list. Mouse handlers let the framework act and pick which state
 * image to show, and a changed image marks the widget dirty. Where images are missing, drawing
 * falls back to the framework's. The bar and the list point at each other, so attaching first
 * leaves the former list and destruction detaches.
 */
#include "src/quern/loom/gui/scroll_bar.h"

#include <stdexcept>

#include "framework/media/graphics.h"
#include "framework/shell/list_widget.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skinned_widget.h"

namespace quern::loom {

namespace {

// Normal, active and selected images read as one group: the first missing one ends the group,
// leaving it and the rest empty. Answers whether all three were found.
bool read_state_images(const std::string& path, const char* const (&names)[3], std::shared_ptr<Loom::Image>* normal,
                       std::shared_ptr<Loom::Image>* active, std::shared_ptr<Loom::Image>* selected) {
  // The targets stand in the same order as the names, so index i pairs a suffix with its slot.
  std::shared_ptr<Loom::Image>* targets[3] = {normal, active, selected};
  try {
    for (int i = 0; i < 3; ++i) *targets[i] = skin().image(path + names[i]);
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

}  // namespace

// Reports that come while no list is attached are dropped.
void ScrollBar::SBListener::OnScrolled(int id, double value) {
  if (owner_->list_) owner_->list_->OnScrolled(id, value);
}

ScrollBar::ScrollBar(const std::string& skin_path)
    : Loom::ScrollbarWidget(0, nullptr), listener_(std::make_shared<SBListener>(this)) {
  // The base is built before the member listener_, so it starts with a null listener and gets the
  // real one here.
  mScrollListener = listener_.get();
  const math::Dimensions2<int> size = skin().dimensions(skin_path);
  Resize(0, 0, size.width, size.height);
  const std::string thumb = skin_path + "/thumb";
  // The check comes first because a missing entry would read as height 0, which is not -1 and
  // would be taken as a real thumb size.
  if (skin().value_exist_at(thumb, "dimensions")) thumb_size_ = skin().dimensions(thumb).height;

  // Our own end buttons take the place of the framework's, in the same state.
  const bool disabled = mUpButton->mDisabled;
  // Each old button leaves the bar before it is deleted, so the bar keeps no pointer to a dead
  // child. Its disabled state had to be read before this.
  for (Loom::ScrollbuttonWidget* old : {mUpButton, mDownButton}) {
    RemoveWidget(old);
    delete old;
  }
  // The new buttons add themselves to the bar in their constructor, so no AddWidget is needed
  // here.
  mUpButton = new ScrollBarButton(this, 1, skin_path + "/buttons/up");
  mDownButton = new ScrollBarButton(this, 2, skin_path + "/buttons/down");
  mUpButton->SetDisabled(disabled);
  mDownButton->SetDisabled(disabled);

  // With an incomplete group thumb_ stays empty, and DrawThumb leaves the drawing to the
  // framework.
  if (read_state_images(skin_path, {"/thumb_normal", "/thumb_active", "/thumb_selected"}, &thumb_normal_,
                        &thumb_active_, &thumb_selected_))
    thumb_ = thumb_normal_;
  // The background is optional: image() throws for a missing one, and the empty background_ then
  // makes Draw use the framework's drawing.
  try {
    background_ = skin().image(skin_path + "/background");
  } catch (const std::runtime_error&) {
  }
}

ScrollBar::~ScrollBar() { detach_(); }

// The list may already have dropped this widget or taken another scroll bar, so each link is
// undone only if it still points here. Clearing list_ last makes a second call do nothing.
void ScrollBar::detach_() {
  if (!list_) return;
  if (list_->HasWidget(this)) list_->RemoveWidget(this);
  if (list_->mScrollbar == this) list_->mScrollbar = nullptr;
  list_ = nullptr;
}

// The list must not be null. A list 300 wide and a bar 20 wide put the bar at x = 280, with the
// bar's own height kept. Line count and page size are copied once, here. As list_ is set after
// them, SBListener passes nothing on while they are being set.
void ScrollBar::attach(Loom::ListWidget* list) {
  detach_();
  LayoutParts(list->mWidth - mWidth, 0, mWidth, mHeight);
  SetMaxValue(list->GetLineCount());
  SetPageSize(list->mPageSize);
  list->mScrollbar = this;
  list_ = list;
  list->AddWidget(this);
}

void ScrollBar::scroll_down() {
  if (list_) SetValue(mValue + 1);
}

void ScrollBar::scroll_up() {
  if (list_) SetValue(mValue - 1);
}

// Hovering and Update call this again and again, so an unchanged image returns early and causes no
// repaint.
void ScrollBar::show_thumb_(const std::shared_ptr<Loom::Image>& image) {
  if (thumb_ == image) return;
  thumb_ = image;
  mark_dirty_deep(*this);
}

// The lower edge is exclusive: a thumb at 40 with size 16 covers y 40 to 55. With thumb_size_ at
// -1 no y can match, so the normal image is shown.
void ScrollBar::hover_thumb_(int x, int y) {
  const int p = GetThumbPosition();
  const bool on_thumb = x >= 0 && x < mWidth && y >= p && y < p + thumb_size_;
  show_thumb_(on_thumb ? thumb_active_ : thumb_normal_);
}

// During a drag, mouse moves may choose another image through hover_thumb_; this puts the selected
// one back on the next update.
void ScrollBar::Update() {
  Loom::ScrollbarWidget::Update();
  if (mPressedOnThumb && thumb_size_ != -1) show_thumb_(thumb_selected_);
}

void ScrollBar::Draw(Loom::Graphics* g) {
  if (!background_) {
    Loom::ScrollbarWidget::Draw(g);
    return;
  }
  g->DrawImage(background_, 0, 0);
  DrawThumb(g, 0, GetThumbPosition(), mWidth, GetThumbSize());
}

void ScrollBar::MouseLeave() {
  Loom::ScrollbarWidget::MouseLeave();
  show_thumb_(thumb_normal_);
}

// The hover test follows the base handler, so it uses the thumb position as that handler leaves
// it.
void ScrollBar::MouseMove(int x, int y) {
  Loom::ScrollbarWidget::MouseMove(x, y);
  hover_thumb_(x, y);
}

void ScrollBar::MouseDown(int x, int y, int click_count) { Loom::ScrollbarWidget::MouseDown(x, y, click_count); }

void ScrollBar::MouseUpXY(int x, int y) {
  Loom::ScrollbarWidget::MouseUpXY(x, y);
  const POINT absolute = GetAbsolutePosition();
  hover_thumb_(x + mX - absolute.x, y + mY - absolute.y);
}

// The image is drawn without width and height; they matter only to the framework's own thumb.
void ScrollBar::DrawThumb(Loom::Graphics* g, int x, int y, int width, int height) {
  if (thumb_)
    g->DrawImage(thumb_, x, y);
  else
    Loom::ScrollbarWidget::DrawThumb(g, x, y, width, height);
}

int ScrollBar::GetThumbSize() { return thumb_size_ != -1 ? thumb_size_ : Loom::ScrollbarWidget::GetThumbSize(); }

// The button's type decides the direction, not the id passed in: even types step down and odd ones
// up.
void ScrollBarButton::BL::OnButtonDown(int) {
  ScrollBar* bar = button_->owner_;
  const int type = button_->type_;
  if (type == 2 || type == 4) bar->scroll_down();
  if (type == 1 || type == 3) bar->scroll_up();
}

// The base receives the address of listener_ before that member is built, so it may store the
// pointer but must not call through it during construction.
ScrollBarButton::ScrollBarButton(ScrollBar* owner, int type, const std::string& skin_path)
    : Loom::ScrollbuttonWidget(type == 1 ? 0 : 1, &listener_, type), owner_(owner), type_(type), listener_(this) {
  if (read_state_images(skin_path, {"/normal", "/active", "/selected"}, &normal_, &active_, &selected_))
    current_ = normal_;
  owner->AddWidget(this);
}

void ScrollBarButton::show_(const std::shared_ptr<Loom::Image>& image) {
  if (current_ == image) return;
  current_ = image;
  mark_dirty_deep(*this);
}

void ScrollBarButton::Draw(Loom::Graphics* g) {
  if (current_)
    g->DrawImage(current_, 0, 0);
  else
    Loom::ScrollbuttonWidget::Draw(g);
}

void ScrollBarButton::MouseEnter() {
  Loom::ScrollbuttonWidget::MouseEnter();
  show_(active_);
}

void ScrollBarButton::MouseLeave() {
  Loom::ScrollbuttonWidget::MouseLeave();
  show_(normal_);
}

void ScrollBarButton::MouseDown(int x, int y, int click_count) {
  show_(selected_);
  Loom::ScrollbuttonWidget::MouseDown(x, y, click_count);
}

void ScrollBarButton::MouseUpXY(int x, int y) {
  Loom::ScrollbuttonWidget::MouseUpXY(x, y);
  show_(active_);
}

}  // namespace quern::loom
