/*
 * Asks whether to start a new game, continue or go back, and reports one result to the handler.
 * Continue, Return and Escape call report() directly. New game takes a detour: ask_new_game()
 * pushes a Yes/No box, its answer merely sets new_game_confirmed_, and the next on_activated()
 * turns that flag into the report.
 */
#include "game/screens/new_or_continue_game_screen.h"

#include <functional>

#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/resource_manager.h"
#include "game/screens/screen_makers.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace new_or_continue_screen {

const std::string kPath = "root/new_or_continue_game";
constexpr char kButtonStyle[] = "root/button_styles/normal";

// The name picks the button's place under this screen's skin path, while the label picks a caption
// shared with other screens, such as root/button/return/@label.
std::unique_ptr<quern::loom::StringButton> make_button(quern::loom::Control* parent, const std::string& name,
                                                       const std::string& label) {
  auto button = std::make_unique<quern::loom::StringButton>(parent, kPath + "/" + name, kButtonStyle, nullptr);
  button->set_text(quern::loom::skin().text("root/button/" + label + "/@label"));
  return button;
}

}  // namespace new_or_continue_screen

NewOrContinueGameScreen::NewOrContinueGameScreen(Loom::LoomAppBase* app, Farm farm, const Callback& on_result)
    : FHBasicScreen(new_or_continue_screen::kPath), app_(app), on_result_(on_result) {
  using namespace new_or_continue_screen;
  quern::loom::ScreenControl* root = control();
  new_game_ = make_button(root, "new_game", "new_game");
  continue_ = make_button(root, "continue_game", "continue_game");
  return_ = make_button(root, "return", "return");
  // Indexed by the Farm value, so the order must match the enum: kept_unsaved is 1 and reads
  // root/new_or_continue_game/@text_kept. A value outside the enum falls back to the text for
  // saved.
  static const char* const kWords[] = {"/@text", "/@text_kept", "/@text_unsaved"};
  const char* words = farm >= saved && farm <= older_save ? kWords[farm] : kWords[saved];
  text_ = std::make_unique<quern::loom::TextSpotProp>(root, kPath + "/text", kPath + words,
                                                      quern::loom::kLangPropertyManagerId,
                                                      quern::loom::kLangPropertyManagerId);
  push_effect_ = std::make_unique<FaderPushScreenEffect>(this, app_, 0.25f);
  new_game_->set_on_click([this] { ask_new_game(); });
  continue_->set_on_click([this] { report(continue_game); });
  return_->set_on_click([this] { report(cancel); });
  text_->text_spot()->set_rect_alignment_hor(1);
  text_->text_spot()->set_rect_alignment_ver(1);
  root->set_background_image(ResourceManager::instance()->get_image("common", "data/main_menu/dialog_roll"));
  if (const std::shared_ptr<Loom::Image>& background = root->background_image())
    root->set_dimensions({background->GetWidth(), background->GetHeight()});
}

NewOrContinueGameScreen::~NewOrContinueGameScreen() = default;

// confirmation_ keeps the box alive while it is up. If no box was made or there is no screen
// system, nothing is pushed and the flag stays unset.
void NewOrContinueGameScreen::ask_new_game() {
  const std::wstring question = quern::loom::skin().text(new_or_continue_screen::kPath + "/@confirmation");
  confirmation_ = message_screen_maker().make(app_, kMessageYesNo, question,
                                              [this](int answer) { on_confirm_answer(answer); });
  if (confirmation_ && screen_system()) screen_system()->push_popup(confirmation_);
}

// Any answer but Yes leaves the flag alone, so this screen simply becomes active again with its
// three choices.
void NewOrContinueGameScreen::on_confirm_answer(int answer) {
  // The box is still the top screen: the choice is acted on once it has gone.
  if (answer == kMessageAnswerYes) new_game_confirmed_ = true;
}

// With an empty handler the pop is already queued when the exception leaves.
void NewOrContinueGameScreen::report(Result result) {
  if (screen_system()) screen_system()->pop_top();
  if (!on_result_) throw std::bad_function_call();
  on_result_(result);
}

const std::wstring& NewOrContinueGameScreen::text() const { return text_->text_spot()->text(); }

void NewOrContinueGameScreen::on_activated() {
  FHBasicScreen::on_activated();
  // Released here and not in on_confirm_answer, which runs inside the box's own answer() call,
  // where the box still has work to do.
  confirmation_.reset();
  if (!new_game_confirmed_) return;
  // Cleared before the report, so a later activation cannot report the new game again.
  new_game_confirmed_ = false;
  report(new_game);
}

void NewOrContinueGameScreen::on_escape() { report(cancel); }

void NewOrContinueGameScreen::on_draw(Loom::Graphics* g) { text_->text_spot()->draw(g); }

// The screen keeps ownership; the caller gets a plain pointer that is good as long as this screen
// lives.
quern::loom::ScreenEffect* NewOrContinueGameScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
