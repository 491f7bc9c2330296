/*
 * Keeps a picture, buttons and texts as one panel that can be sized from the picture or from the
 * contents, and paints the picture with the texts over it.
 */
#include "game/screens/controls_holder.h"

#include <algorithm>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "src/quern/loom/gui/basic_button.h"
#include "src/quern/loom/gui/text_spot_prop.h"

namespace quern::fern_hollow {

ControlsHolder::ControlsHolder() { set_dimensions(math::Dimensions2<int>(100, 60)); }

// Lets the contents go before the picture, and all of them before the base control is torn down.
ControlsHolder::~ControlsHolder() {
  buttons_.clear();
  texts_.clear();
  image_.reset();
}

void ControlsHolder::set_image(std::shared_ptr<Loom::Image> image) { image_ = std::move(image); }

void ControlsHolder::fit_to_image() {
  if (image_) set_dimensions(math::Dimensions2<int>(image_->GetWidth(), image_->GetHeight()));
}

void ControlsHolder::add_button(const boost::shared_ptr<quern::loom::BasicButton>& button) { buttons_.push_back(button); }

void ControlsHolder::add_text(const boost::shared_ptr<quern::loom::TextSpotProp>& text) { texts_.push_back(text); }

void ControlsHolder::set_contents_visible(bool visible) {
  for (const auto& button : buttons_) button->set_visible(visible);
  for (const auto& text : texts_) text->text_spot()->set_visible(visible);
}

// Width and height are taken separately: contents of 80 by 20 and 50 by 30 give 80 by 30. An empty
// panel becomes 0 by 0.
void ControlsHolder::fit_to_contents() {
  math::Dimensions2<int> size(0, 0);
  const auto widen = [&size](const math::Dimensions2<int>& d) {
    size.width = std::max(size.width, d.width);
    size.height = std::max(size.height, d.height);
  };
  for (const auto& button : buttons_) widen(button->dimensions());
  for (const auto& text : texts_) widen(text->text_spot()->dimensions());
  set_dimensions(size);
}

// The picture goes first so that the texts stay visible over it. Buttons are not drawn here.
void ControlsHolder::on_draw(Loom::Graphics* g) {
  if (image_) g->DrawImage(image_.get(), 0, 0);
  for (const auto& text : texts_) text->text_spot()->draw(g);
}

}  // namespace quern::fern_hollow
