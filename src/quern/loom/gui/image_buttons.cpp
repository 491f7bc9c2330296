/*
 * Draws push buttons and check buttons from one image per state. Both keep a current image, which
 * the hooks for selecting, deselecting, activating and deactivating choose anew after calling the
 * base button's version, and which drawing then uses. The check button holds two sets of images
 * and picks the set by its check state, so that state has to be up to date before an image is
 * chosen. Where the chosen slot is empty, the current image becomes empty too and nothing is drawn
 * for it.
 */
#include "src/quern/loom/gui/image_buttons.h"

#include <utility>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/property_managers.h"

namespace quern::loom {

namespace {

// A missing image leaves the slot empty and is not reported.
std::shared_ptr<Loom::Image> image_at(const std::string& skin_path, const char* state) {
  // The state is the last part of the path: "menu/ok" with "active" looks up "menu/ok/active".
  return skin().find_image(skin_path + "/" + state);
}

}  // namespace

// ---- ImagePushButton

struct ImagePushButton::Impl {
  std::shared_ptr<Loom::Image> normal;
  std::shared_ptr<Loom::Image> active;
  std::shared_ptr<Loom::Image> selected;
  std::shared_ptr<Loom::Image> disabled;
  // Shares ownership with the slot it was taken from, so replacing the active or selected image
  // leaves the old one alive and on show until the next change of state.
  std::shared_ptr<Loom::Image> current;
};

ImagePushButton::ImagePushButton() : impl_(std::make_unique<Impl>()) {}

ImagePushButton::ImagePushButton(Control* parent, const std::string& skin_path, const std::string& group)
    : BasicButton(parent, skin_path, group), impl_(std::make_unique<Impl>()) {
  // Without a path all slots stay empty, and the button draws nothing until images are set.
  if (skin_path.empty()) return;
  Impl& d = *impl_;
  d.normal = image_at(skin_path, "normal");
  d.active = image_at(skin_path, "active");
  d.selected = image_at(skin_path, "selected");
  d.disabled = image_at(skin_path, "disabled");
  d.current = d.normal;
}

ImagePushButton::~ImagePushButton() = default;

void ImagePushButton::set_normal_image(std::shared_ptr<Loom::Image> image) {
  impl_->normal = std::move(image);
  // The new image becomes current in whatever state the button is, so a button made without a skin
  // has something to draw straight away.
  impl_->current = impl_->normal;
}

void ImagePushButton::set_active_image(std::shared_ptr<Loom::Image> image) { impl_->active = std::move(image); }
void ImagePushButton::set_selected_image(std::shared_ptr<Loom::Image> image) { impl_->selected = std::move(image); }
void ImagePushButton::set_disabled_image(std::shared_ptr<Loom::Image> image) { impl_->disabled = std::move(image); }
std::shared_ptr<Loom::Image> ImagePushButton::normal_image() const { return impl_->normal; }
std::shared_ptr<Loom::Image> ImagePushButton::active_image() const { return impl_->active; }
std::shared_ptr<Loom::Image> ImagePushButton::selected_image() const { return impl_->selected; }
std::shared_ptr<Loom::Image> ImagePushButton::disabled_image() const { return impl_->disabled; }
std::shared_ptr<Loom::Image> ImagePushButton::current_image() const { return impl_->current; }

void ImagePushButton::on_draw(Loom::Graphics* g) {
  // A disabled button without a disabled image goes on showing its current one.
  Loom::Image* image = !is_enabled() && impl_->disabled ? impl_->disabled.get() : impl_->current.get();
  if (!image) return;
  // Drawn to the control's size, whereas the check button passes no size to the draw call.
  g->DrawImage(image, 0, 0, dimensions().width, dimensions().height);
}

void ImagePushButton::on_selected() {
  BasicButton::on_selected();
  impl_->current = impl_->selected;
  mark_dirty();
}

void ImagePushButton::on_deselected() {
  BasicButton::on_deselected();
  // A button still active after the release goes back to its active look, any other to the normal
  // one.
  impl_->current = is_active() ? impl_->active : impl_->normal;
  mark_dirty();
}

void ImagePushButton::on_activated() {
  BasicButton::on_activated();
  // Selection outranks activity: a button activated again while still selected shows its selected
  // image.
  impl_->current = is_selected() ? impl_->selected : impl_->active;
  mark_dirty();
}

void ImagePushButton::on_deactivated() {
  BasicButton::on_deactivated();
  // Normal is shown even if the button is still selected; on_activated brings the selected image
  // back.
  impl_->current = impl_->normal;
  mark_dirty();
}

// ---- ImageCheckButton

struct ImageCheckButton::Impl {
  // The images of one check state.
  struct Looks {
    std::shared_ptr<Loom::Image> normal;
    std::shared_ptr<Loom::Image> active;
    std::shared_ptr<Loom::Image> selected;
    std::shared_ptr<Loom::Image> disabled;
  };

  // Follows the check flag at the moment of the call, so a changed flag must be stored before an
  // image is picked through it.
  const Looks& looks() const { return checked ? checked_looks : unchecked; }

  Looks unchecked;
  Looks checked_looks;
  std::shared_ptr<Loom::Image> current;
  bool checked = false;
  CheckChanged check_changed;
};

ImageCheckButton::ImageCheckButton(Control* parent, const std::string& skin_path)
    : BasicButton(parent, skin_path, kLangPropertyManagerId), impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.unchecked = {image_at(skin_path, "normal"), image_at(skin_path, "active"), image_at(skin_path, "selected"),
                 image_at(skin_path, "disabled")};
  // The checked set has the same four state names with "checked-" in front.
  d.checked_looks = {image_at(skin_path, "checked-normal"), image_at(skin_path, "checked-active"),
                     image_at(skin_path, "checked-selected"), image_at(skin_path, "checked-disabled")};
  // Matches the initial check state, which is false.
  d.current = d.unchecked.normal;
}

ImageCheckButton::~ImageCheckButton() = default;

void ImageCheckButton::set_checked(bool checked) {
  Impl& d = *impl_;
  // Setting the state it already has calls nobody, so a handler that sets the value it was just
  // given does not start a second round.
  if (checked == d.checked) return;
  d.checked = checked;
  // The flag is already stored, so this takes the image from the new state's set.
  d.current = is_active() ? d.looks().active : d.looks().normal;
  // Called last, so the function finds is_checked and current_image already updated. It runs for a
  // flip by the user and for a call from code alike.
  if (d.check_changed) d.check_changed(checked);
}

bool ImageCheckButton::is_checked() const { return impl_->checked; }
void ImageCheckButton::set_on_check_changed(CheckChanged function) { impl_->check_changed = std::move(function); }

void ImageCheckButton::set_normal_image(std::shared_ptr<Loom::Image> image) {
  impl_->unchecked.normal = std::move(image);
  // Fills only an empty current image; one already on show stays until the next change of state.
  if (!impl_->current) impl_->current = impl_->unchecked.normal;
}

void ImageCheckButton::set_active_image(std::shared_ptr<Loom::Image> image) {
  impl_->unchecked.active = std::move(image);
}
void ImageCheckButton::set_selected_image(std::shared_ptr<Loom::Image> image) {
  impl_->unchecked.selected = std::move(image);
}
void ImageCheckButton::set_disabled_image(std::shared_ptr<Loom::Image> image) {
  impl_->unchecked.disabled = std::move(image);
}
void ImageCheckButton::set_checked_normal_image(std::shared_ptr<Loom::Image> image) {
  impl_->checked_looks.normal = std::move(image);
}
void ImageCheckButton::set_checked_active_image(std::shared_ptr<Loom::Image> image) {
  impl_->checked_looks.active = std::move(image);
}
void ImageCheckButton::set_checked_selected_image(std::shared_ptr<Loom::Image> image) {
  impl_->checked_looks.selected = std::move(image);
}
void ImageCheckButton::set_checked_disabled_image(std::shared_ptr<Loom::Image> image) {
  impl_->checked_looks.disabled = std::move(image);
}
std::shared_ptr<Loom::Image> ImageCheckButton::current_image() const { return impl_->current; }

void ImageCheckButton::on_draw(Loom::Graphics* g) {
  Loom::Image* image = !is_enabled() && impl_->unchecked.disabled ? impl_->unchecked.disabled.get()
                                                                   : impl_->current.get();
  if (image) g->DrawImage(image, 0, 0);
}

void ImageCheckButton::on_selected() {
  BasicButton::on_selected();
  impl_->current = impl_->looks().selected;
}

// The flip happens on release and not on press, so leaving the box before letting go keeps the
// check state and only restores the normal image. On a flip, set_checked chooses the image and
// reports the change.
void ImageCheckButton::on_deselected() {
  BasicButton::on_deselected();
  // Released over the box: it flips, whether or not a click is reported.
  if (is_active()) set_checked(!impl_->checked);
  else impl_->current = impl_->looks().normal;
}

void ImageCheckButton::on_activated() {
  BasicButton::on_activated();
  // Same precedence as in the push button, but taken from the set of the present check state.
  impl_->current = is_selected() ? impl_->looks().selected : impl_->looks().active;
}

void ImageCheckButton::on_deactivated() {
  BasicButton::on_deactivated();
  // Comes from the set of the check state, so a checked box still shows its checked look when it
  // is no longer active.
  impl_->current = impl_->looks().normal;
}

}  // namespace quern::loom
