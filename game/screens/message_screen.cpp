#include "game/screens/message_screen.h"

#include <stdexcept>

#include "framework/media/image.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/resource_manager.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace message_screen_detail {

const char kSkinPath[] = "root/message_screen";
const char kButtonStyle[] = "root/button_styles/normal";

// Thrown as a standard exception so the main loop's handler sees it and the game is saved.
[[noreturn]] void throw_unknown_button_set() { throw std::invalid_argument("unknown button set type"); }

}  // namespace message_screen_detail

MessageScreen::MessageScreen(Loom::LoomAppBase* app, int button_set, const std::wstring& text,
                             const OnAnswer& on_answer)
    : FHBasicScreen(message_screen_detail::kSkinPath), on_answer_(on_answer), button_set_(button_set) {
  using namespace message_screen_detail;
  const std::string path = kSkinPath;
  quern::loom::Control* root = control();
  text_ = std::make_unique<quern::loom::TextSpotProp>(root, path + "/text", "", quern::loom::kLangPropertyManagerId,
                                                      quern::loom::kLangPropertyManagerId);
  ok_ = std::make_unique<quern::loom::StringButton>(root, path + "/ok", kButtonStyle, nullptr);
  yes_ = std::make_unique<quern::loom::StringButton>(root, path + "/yes", kButtonStyle, nullptr);
  no_ = std::make_unique<quern::loom::StringButton>(root, path + "/no", kButtonStyle, nullptr);
  push_effect_ = std::make_unique<FaderPushScreenEffect>(this, app, 0.25f);
  ok_->hide();
  yes_->hide();
  no_->hide();
  ok_->set_on_click([this] { answer(ok); });
  yes_->set_on_click([this] { answer(yes); });
  no_->set_on_click([this] { answer(no); });
  quern::loom::Skin& skin = quern::loom::skin();
  ok_->set_text(skin.text("root/button/ok/@label"));
  yes_->set_text(skin.text("root/button/yes/@label"));
  no_->set_text(skin.text("root/button/no/@label"));
  const auto& spot = text_->text_spot();
  spot->set_text(text);
  spot->set_rect_alignment_hor(1);
  spot->set_rect_alignment_ver(1);
  if (button_set == ok_only) {
    ok_->set_visible(true);
  } else if (button_set == yes_no) {
    yes_->set_visible(true);
    no_->set_visible(true);
  } else {
    throw_unknown_button_set();
  }
  quern::loom::ScreenControl* screen_control = control();
  screen_control->set_background_image(ResourceManager::instance()->get_image("common", "data/main_menu/dialog_roll"));
  if (const auto& picture = screen_control->background_image())
    screen_control->set_dimensions(math::Dimensions2<int>(picture->GetWidth(), picture->GetHeight()));
}

const std::wstring& MessageScreen::text() const { return text_->text_spot()->text(); }

MessageScreen::~MessageScreen() = default;

void MessageScreen::answer(ButtonType button) {
  if (on_answer_) on_answer_(button);
  if (auto* system = screen_system()) system->pop_top();
}

void MessageScreen::on_enter() {
  if (button_set_ != ok_only && button_set_ != yes_no) message_screen_detail::throw_unknown_button_set();
  answer(button_set_ == ok_only ? ok : yes);
}

void MessageScreen::on_escape() {
  if (button_set_ != ok_only && button_set_ != yes_no) message_screen_detail::throw_unknown_button_set();
  answer(button_set_ == ok_only ? ok : no);
}

void MessageScreen::on_draw(Loom::Graphics* g) { text_->text_spot()->draw(g); }

quern::loom::ScreenEffect* MessageScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
