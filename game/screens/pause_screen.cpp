/*
 * Shows the pause picture with a centred text and closes itself on the space key or a select
 * release. The text is measured and placed once, in the constructor, and an input handler attached
 * to the root control does the closing. The handler points back to the screen and sits in the
 * root's child list, so it must be detached before it is destroyed.
 */
#include "game/screens/pause_screen.h"

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/screens/app.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/text_spot.h"

namespace quern::fern_hollow {

namespace pause_screen_detail {

const char kSkinPath[] = "root/pause_screen";
// Compared with KeyPressEvent::key(); 32 is the code of the space character.
constexpr int kSpace = 32;

}  // namespace pause_screen_detail

PauseScreen::InputHandler::InputHandler(quern::loom::Control* parent, App* app, PauseScreen* screen)
    : app_(app), screen_(screen) {
  if (parent) parent->add_child(this);
}

// Lets any key press through; handle_event is what narrows keys down to space.
quern::loom::EventFilterResult PauseScreen::InputHandler::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::KeyPressEvent*>(&event) != nullptr ||
                                        dynamic_cast<const quern::loom::SelectReleaseEvent*>(&event) != nullptr);
}

quern::loom::EventHandleResult PauseScreen::InputHandler::handle_event(const quern::loom::events::Event& event) {
  const auto* key = dynamic_cast<const quern::loom::KeyPressEvent*>(&event);
  const bool release = dynamic_cast<const quern::loom::SelectReleaseEvent*>(&event) != nullptr;
  // Only while the pause is on top: a box over it is answered by its own buttons alone.
  if ((release || (key && key->key() == pause_screen_detail::kSpace)) && app_ && screen_ && screen_->is_top()) {
    // The focus flag is cleared before the pop, and also when there is no screen system to pop
    // from.
    app_->set_focus_lost(false);
    if (quern::screens::ScreenSystem* system = app_->screen_system()) system->pop(screen_);
  }
  // The answer is false even when the event has just closed the pause.
  return quern::loom::EventHandleResult(false);
}

PauseScreen::PauseScreen(App* app)
    : FHBasicScreen(pause_screen_detail::kSkinPath), push_effect_(this, app, 0.25f) {
  using pause_screen_detail::kSkinPath;
  quern::loom::Skin& skin = quern::loom::skin();
  const std::string text_path = std::string(kSkinPath) + "/text";
  text_ = std::make_unique<quern::loom::TextSpot>();
  text_->set_dimensions(skin.dimensions(text_path));
  text_->set_font(skin.font("root/button/normal/font"));
  text_->set_color(Loom::Color(255, 255, 255));
  text_->set_text(skin.text("root/pause/@text"));
  // Must follow the font and the text, which decide the fitted size, and precede the reading of
  // dimensions() below.
  text_->fit_to_text();
  const math::Point2<int> centre = skin.position(text_path);
  const math::Dimensions2<int> size = text_->dimensions();
  // The skin's position is the text's centre, so half the size is taken off: centre (400, 300)
  // with size 101 x 40 gives (350, 280), the odd pixel being dropped by integer division.
  text_->set_position({centre.x - size.width / 2, centre.y - size.height / 2});
  input_handler_.reset(new InputHandler(control(), app, this));
}

// The root control comes from the base class and outlives this class's members, so it would
// otherwise be left with a pointer to a destroyed handler.
PauseScreen::~PauseScreen() {
  if (input_handler_) input_handler_->remove_from_parent();
}

void PauseScreen::load_background(Loom::Graphics* g) {
  // The picture stays out of the root control, so the skin's cache serves it every frame.
  if (control()->background_image()) return;
  background_ = quern::loom::skin().load_image("data/game/pause_back");
  // With no graphics the picture is still loaded and held, just not drawn.
  if (!background_ || !g) return;
  const math::Dimensions2<int> size = control()->dimensions();
  g->DrawImage(background_.get(), 0, 0, size.width, size.height);
}

void PauseScreen::on_draw(Loom::Graphics* g) { text_->draw(g); }

// Gives up this screen's hold on the picture; the next load_background asks the skin for it again.
void PauseScreen::hide() {
  FHBasicScreen::hide();
  background_.reset();
}

}  // namespace quern::fern_hollow
