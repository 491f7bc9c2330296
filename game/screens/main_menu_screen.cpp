/*
 * Builds the main menu and ties its buttons to the session and to the popups they open. The
 * constructor sets the texts and click handlers, while what depends on the player waits for
 * on_activated: it lets go of popups opened earlier, then either puts the player's name on the
 * change-of-farmer button or, without a user, opens the user selection. The background picture is
 * held only while the menu is shown, loaded by load_background and dropped by hide. A process-wide
 * slot keeps the menu itself.
 */
#include "game/screens/main_menu_screen.h"

#include <boost/make_shared.hpp>

#include "framework/media/font.h"
#include "framework/media/image.h"
#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "game/screens/background_patches_downloader.h"
#include "game/screens/credits_screen.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/options_screen.h"
#include "game/screens/player_names.h"
#include "game/screens/resource_manager.h"
#include "q/placeholder_map.h"
#include "q/text.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace main_menu_detail {

const char kSkinPath[] = "root/main_menu";
const char kBackground[] = "data/main_menu/main_menu_background";

boost::shared_ptr<MainMenuScreen>& main_menu_slot() {
  static boost::shared_ptr<MainMenuScreen> menu;
  return menu;
}

// What the plank's rounded ends leave off each side of the change-of-farmer label's lines.
constexpr int kLabelInset = 12;

// The change-of-farmer label's two lines with the player's name in them. The name field takes
// names nearly as wide as the whole button: a name that makes a line too wide for the room is
// cut short with "...", so the label keeps its two lines inside the button.
std::wstring change_user_label(const std::wstring& name, Loom::Font* font, int room) {
  quern::loom::Skin& skin = quern::loom::skin();
  auto label_with = [&skin](const std::wstring& shown) {
    PlaceholderMap names;
    names.set(L"%name%", shown);
    return skin.text_with_placeholders("root/main_change_user/@text", names) + L"\n" +
           skin.text_with_placeholders("root/main_change_user/@text2", names);
  };
  // Each line is measured by itself, and one that is too wide fails the whole label.
  auto fits = [font, room](const std::wstring& label) {
    for (size_t start = 0;;) {
      const size_t end = label.find(L'\n', start);
      // On the last line npos serves as the length and takes the rest of the label.
      if (font->StringWidth(label.substr(start, end == std::wstring::npos ? end : end - start)) > room) return false;
      if (end == std::wstring::npos) return true;
      start = end + 1;
    }
  };
  std::wstring label = label_with(name);
  // Without a font nothing can be measured, and the name stays whole.
  if (!font) return label;
  // Each round cuts one more character from the full name, not from the text shown last, so the
  // dots do not pile up: "Annabel" becomes "Annabe...", then "Annab...". It stops when both lines
  // fit or when only the dots are left of the name, even if the label is still too wide then.
  for (size_t kept = name.size(); kept > 0 && !fits(label);) {
    --kept;
    std::wstring shown = name.substr(0, kept);
    // "Anna ..." reads as two words: the cut goes before the space.
    while (!shown.empty() && shown.back() == L' ') shown.pop_back();
    label = label_with(shown + L"...");
  }
  return label;
}

std::unique_ptr<quern::loom::StringButton> make_menu_button(quern::loom::Control* root, const char* name,
                                                            const char* style) {
  // The name selects the button's node below the menu's own: "options" reads
  // root/main_menu/options.
  return std::make_unique<quern::loom::StringButton>(root, std::string(kSkinPath) + "/" + name, style, nullptr);
}

}  // namespace main_menu_detail

SelectUserScreenMaker& select_user_screen_maker() {
  // One maker for the whole process, handed out by reference so it can be set from outside;
  // push_select_user_ reads it afresh for each selection.
  static SelectUserScreenMaker maker;
  return maker;
}

MainMenuScreen::MainMenuScreen(GameSession& session)
    : FHBasicScreen(main_menu_detail::kSkinPath), session_(&session) {
  using main_menu_detail::make_menu_button;
  quern::loom::Control* root = control();
  adventure_ = make_menu_button(root, "adventure", "root/button_styles/menu");
  options_ = make_menu_button(root, "options", "root/button_styles/menu");
  highscores_ = make_menu_button(root, "highscores", "root/button_styles/menu");
  exit_ = make_menu_button(root, "exit", "root/button_styles/menu");
  version_ = make_menu_button(root, "version", "root/button_styles/version");
  change_user_ = make_menu_button(root, "logoff", "root/button_styles/normal");
  logo_ = std::make_unique<quern::loom::StaticImage>(root, std::string(main_menu_detail::kSkinPath) + "/logo",
                                                     quern::loom::kLangPropertyManagerId);
  logo_->set_image(ResourceManager::instance()->get_image("main_menu", "data/main_menu/logo"));
  // Once per run, and only when the configuration asks for automatic patch updates.
  start_background_patches(session);

  quern::loom::Skin& skin = quern::loom::skin();
  // The handlers capture this, which holds because the menu owns the buttons and they go with it.
  adventure_->set_on_click([this] { session_->new_or_continue("adventure"); });
  adventure_->set_text(skin.text("root/button/game_adventure/@label"));
  options_->set_on_click([this] {
    // The member keeps the popup alive beside the screen system until on_activated resets it;
    // another click replaces it with a new screen.
    options_screen_ = boost::make_shared<OptionsScreen>(session_);
    if (auto* system = screen_system()) system->push_popup(options_screen_);
  });
  options_->set_text(skin.text("root/button/options/@label"));
  exit_->set_on_click([this] {
    if (auto* system = screen_system()) system->pop_top();
  });
  exit_->set_text(skin.text("root/button/menu_exit/@label"));
  highscores_->set_on_click([this] {
    // From the menu no line is the player's own. A damaged table is told over the list.
    session_->high_scores("adventure");
    high_scores_screen_ = boost::make_shared<HighScoresScreen>(session_->app(), "adventure", -1, HighScores::Entry());
    if (auto* system = screen_system()) system->push_popup(high_scores_screen_);
  });
  highscores_->set_text(skin.text("root/button/menu_highscores/@label"));
  App* app = session.app();
  // Without an application the version text is empty and the root keeps its own size.
  version_->set_text(quern::to_wstring(app ? app->GetProductVersion() : std::string()));
  version_->set_on_click([this] { open_credits(session_); });
  change_user_->set_on_click([this] { on_change_user_(); });
  if (app) root->set_dimensions(math::Dimensions2<int>(app->mWidth, app->mHeight));
}

MainMenuScreen::~MainMenuScreen() = default;

void MainMenuScreen::on_activated() {
  FHBasicScreen::on_activated();
  // The screens opened from here have closed.
  select_user_screen_.reset();
  options_screen_.reset();
  high_scores_screen_.reset();
  if (session_->has_user()) {
    const std::shared_ptr<Loom::Font> font = change_user_->normal_font();
    // The room is the button's width less the inset on both sides: a button 200 wide leaves 176
    // for each line.
    const std::wstring label = main_menu_detail::change_user_label(
        shown_player_name(session_->user()->name()), font.get(),
        change_user_->dimensions().width - 2 * main_menu_detail::kLabelInset);
    change_user_->set_visible(true);
    change_user_->set_text(label);
    // A request to leave the game waits until the menu is active with a user present. It is
    // cleared before the game is ended, so the next activation does not end a game again.
    if (session_->leave_game_requested()) {
      session_->set_leave_game_requested(false);
      session_->end_game();
    }
  } else {
    // Here the selection may log a player in by itself; on_change_user_ passes false, because
    // there the player has asked to change. The button is hidden as it has no name to show.
    push_select_user_(true);
    change_user_->hide();
  }
}

void MainMenuScreen::on_change_user_() {
  // Saved first; a game that cannot be saved is not let go unasked.
  session_->ask_before_dropping([this] {
    // The user is cleared before the selection opens, so a menu activated again without a choice
    // takes the branch without a user and opens the selection once more.
    session_->set_user(nullptr);
    push_select_user_(false);
  });
}

void MainMenuScreen::push_select_user_(bool automatic_login) {
  select_user_screen_ = select_user_screen_maker().make(*session_, automatic_login);
  // The maker may return nothing, and then no popup is pushed.
  if (select_user_screen_)
    if (auto* system = screen_system()) system->push_popup(select_user_screen_);
}

void MainMenuScreen::hide() {
  FHBasicScreen::hide();
  // Both holders let go of the picture. If the control kept it, load_background would return early
  // and the picture would stay in memory while the menu is hidden.
  control()->set_background_image(nullptr);
  background_.reset();
}

void MainMenuScreen::load_background(Loom::Graphics*) {
  quern::loom::ScreenControl* root = control();
  // A repeated call costs nothing while the control still has its picture.
  if (root->background_image()) return;
  background_ = quern::loom::skin().load_image(main_menu_detail::kBackground, true);
  root->set_background_image(background_);
}

void show_main_menu(GameSession& session) {
  auto menu = boost::shared_ptr<MainMenuScreen>(new MainMenuScreen(session));
  // Replaces the slot's former menu. Deactivation does not empty this slot, unlike those of the
  // logo and loading screens, so the menu stays reachable while other screens cover it.
  main_menu_detail::main_menu_slot() = menu;
  if (App* app = session.app())
    if (auto* system = app->screen_system()) system->push(menu);
}

// Empty before the first show_main_menu and after release_main_menu, so callers have to test it.
boost::shared_ptr<MainMenuScreen> main_menu() { return main_menu_detail::main_menu_slot(); }

void release_main_menu() { main_menu_detail::main_menu_slot().reset(); }

}  // namespace quern::fern_hollow
