/*
 * Assembles the rating popup from property sets and pictures that share one skin path and one
 * picture folder. The constructor does all the wiring: the controls hang on the screen's root
 * control, and both buttons lead to the same handlers the screen has for enter and escape. Either
 * handler takes the popup off the screen stack, and only the voting one goes on to show the vote
 * box.
 */
#include "game/screens/vote_screen.h"

#include <string>

#include "framework/media/image.h"
#include "game/progress/game_starter.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/resource_manager.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace vote_screen_detail {

const std::string kVoteSkinPath = "root/screens/vote_screen";
const std::string kPictures = "data/ipad/vote_screen/";
constexpr char kGroup[] = "main_menu";

}  // namespace vote_screen_detail

VoteScreen::VoteScreen(Loom::LoomAppBase* app) : FHBasicScreen(vote_screen_detail::kVoteSkinPath) {
  using namespace vote_screen_detail;
  namespace ql = quern::loom;
  ql::ScreenControl* root = control();
  vote_button_ = std::make_unique<ql::ImagePushButton>(root, kVoteSkinPath + "/vote", ql::kLangPropertyManagerId);
  close_button_ = std::make_unique<ql::ImagePushButton>(root, kVoteSkinPath + "/close", ql::kLangPropertyManagerId);
  text_ = std::make_unique<ql::TextSpotProp>(root, kVoteSkinPath + "/text", "root/vote_screen/@text",
                                             ql::kLangPropertyManagerId, ql::kLangPropertyManagerId);
  push_effect_ = std::make_unique<FaderPushScreenEffect>(this, app, 0.25f);
  root->set_background_image(ResourceManager::instance()->get_image(kGroup, kPictures + "vote_screen"));
  // The popup takes its size from the background picture; without one the root control keeps the
  // size it had.
  if (const std::shared_ptr<Loom::Image>& background = root->background_image())
    root->set_dimensions({background->GetWidth(), background->GetHeight()});
  set_button_images(*vote_button_, kGroup, kPictures + "vote");
  set_button_images(*close_button_, kGroup, kPictures + "close");
  vote_button_->set_on_click([this] { on_enter(); });
  close_button_->set_on_click([this] { on_escape(); });
}

VoteScreen::~VoteScreen() = default;

void VoteScreen::on_enter() {
  // pop_top() removes whatever is on top, so it runs while that is still this popup, before the
  // vote box is asked for.
  if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
  show_vote_box();
}

void VoteScreen::on_escape() {
  if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
}

void VoteScreen::on_draw(Loom::Graphics* g) { text_->text_spot()->draw(g); }

// Hands out a bare pointer: the effect stays owned by the screen and lives as long as it does.
quern::loom::ScreenEffect* VoteScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
