/*
 * Lists the known players and makes the chosen one the session's user. Names come from the
 * session's users list and are kept twice, as stored bytes in names_ and in shown form in list_;
 * both run in the same order, so a row index from the list box picks the stored name. The buttons
 * and the double click lead to log_in, the new user screen or the delete question, and whichever
 * screen is opened is held in dialog_. When the screen is activated again it decides whether to
 * leave, refill the list or log somebody in.
 */
#include "game/screens/select_user_screen.h"

#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"
#include "game/farm/list_box_control.h"
#include "game/farm/scroll_bar_control.h"
#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/app.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/player_names.h"
#include "game/screens/screen_makers.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace select_user_screen {

// A std::string rather than a char array, so that the control names below can be appended with +.
const std::string kPath = "root/select_user";
constexpr char kButtonStyle[] = "root/button_styles/normal";

}  // namespace select_user_screen

SelectUserScreen::SelectUserScreen(GameSession* session, bool automatic_login)
    : FHBasicScreen(select_user_screen::kPath), session_(session), automatic_login_(automatic_login) {
  using namespace select_user_screen;
  quern::loom::ScreenControl* root = control();
  quern::loom::Skin& skin = quern::loom::skin();
  ok_ = std::make_unique<quern::loom::StringButton>(root, kPath + "/ok", kButtonStyle, nullptr);
  new_ = std::make_unique<quern::loom::StringButton>(root, kPath + "/new", kButtonStyle, nullptr);
  delete_ = std::make_unique<quern::loom::StringButton>(root, kPath + "/delete", kButtonStyle, nullptr);
  list_ = std::make_unique<ListBoxControl>(root->widget(), kPath + "/list_box");
  header_ = std::make_unique<quern::loom::TextSpotProp>(root, "root/options/title", "root/headers/@select_user",
                                                        quern::loom::kLangPropertyManagerId,
                                                        quern::loom::kLangPropertyManagerId);
  screen_properties_ = std::make_unique<quern::loom::LoomPropertyHolder>(kPath, quern::loom::kLangPropertyManagerId);
  list_properties_ =
      std::make_unique<quern::loom::LoomPropertyHolder>(kPath + "/list_box", quern::loom::kLangPropertyManagerId);

  ok_->set_on_click([this] { log_in(); });
  new_->set_on_click([this] { open_new_user_screen(); });
  delete_->set_on_click([this] { ask_delete(); });
  // The clicked row is ignored here, because log_in reads the list's own selection.
  list_->set_on_double_click([this](int) { log_in(); });
  ok_->set_text(skin.text("root/button/ok/@label"));
  new_->set_text(skin.text("root/button/new_user/@label"));
  delete_->set_text(skin.text("root/button/delete/@label"));
  // Comes last because it uses list_ and both property holders, which must exist by then.
  register_properties_();
}

SelectUserScreen::~SelectUserScreen() = default;

// Each property is asked for with the present value as its default. The returned value is applied
// at once, and the updater handed over with it writes later edits to the same target.
void SelectUserScreen::register_properties_() {
  namespace qp = quern::properties;
  quern::loom::ScreenControl* root = control();
  math::Dimensions2<int> screen_size;
  // The default size is that of the background when the control has one, otherwise that of the
  // running application. With neither, the default-constructed dimensions are used.
  if (const std::shared_ptr<Loom::Image>& background = root->background_image())
    screen_size = {background->GetWidth(), background->GetHeight()};
  else if (Loom::CurrentApp)
    screen_size = {Loom::CurrentApp->mWidth, Loom::CurrentApp->mHeight};
  root->set_dimensions(screen_properties_->property(
      "dimensions", screen_size,
      qp::make_property_value_updater<const math::Dimensions2<int>&>(
          [root](const math::Dimensions2<int>& size) { root->set_dimensions(size); })));

  ListBoxControl& list = *list_;
  const int x = list_properties_->property("list_box_x", list.mX, qp::make_value_updater(&list.mX));
  const int y = list_properties_->property("list_box_y", list.mY, qp::make_value_updater(&list.mY));
  const int width = list_properties_->property("list_box_width", list.mWidth, qp::make_value_updater(&list.mWidth));
  const int height =
      list_properties_->property("list_box_height", list.mHeight, qp::make_value_updater(&list.mHeight));
  list.Resize(x, y, width, height);
  ListBoxControl* box = list_.get();
  const std::string font = list_properties_->property_text(
      "list_box_font", list.skin_path() + "/font",
      qp::make_property_value_updater<const std::string&>([box](const std::string& id) {
        if (std::shared_ptr<Loom::Font> found = quern::loom::skin().find_font(id)) box->mFont = found;
      }));
  // An id that names no font leaves the list's present font in place, here and in the updater
  // above.
  if (std::shared_ptr<Loom::Font> found = quern::loom::skin().find_font(font)) list.mFont = found;
  // The place of a name in this array is the colour index passed to the list: "text_color" is read
  // and written as colour 2. Reordering the names would send stored colours to other parts of the
  // list.
  const char* const colors[] = {"background_color", "border_color",  "text_color",
                                "highlight_color",  "select_color", "select_text_color"};
  for (int index = 0; index < 6; ++index) {
    list.SetColor(index, list_properties_->property(colors[index], list.GetColor(index),
                                                    qp::make_property_value_updater<const Loom::Color&>(
                                                        [box, index](const Loom::Color& color) {
                                                          box->SetColor(index, color);
                                                        })));
  }
}

// Both containers are emptied and then grown in the same step, so row i and names_[i] stay the
// same player. Any other change to the list has to keep that pairing.
void SelectUserScreen::fill_list() {
  list_->remove_all();
  names_.clear();
  for (const std::string& name : session_->users().names()) {
    names_.push_back(name);
    list_->add_line(shown_player_name(name));
  }
}

void SelectUserScreen::select_last_user() {
  const std::string last = session_->users().last_user();
  for (int i = 0; i < list_->line_count(); ++i) {
    // Compares stored names, not shown lines. The size test keeps the index inside names_ should
    // the list ever hold more rows.
    if (i >= static_cast<int>(names_.size()) || names_[i] != last) continue;
    list_->set_selected_index(i);
    if (const std::shared_ptr<quern::loom::ScrollBar>& bar = list_->scroll_bar()) bar->SetValue(i);
    return;
  }
}

// Without a valid selection nothing happens and the screen stays open. login_done_ is raised
// before the work starts, so a second click arriving before the screen is gone neither loads the
// user again nor pops the screen beneath.
void SelectUserScreen::log_in() {
  const int selected = list_->selected_index();
  if (login_done_ || selected < 0 || selected >= static_cast<int>(names_.size())) return;
  login_done_ = true;
  const std::string name = names_[selected];
  UsersList& users = session_->users();
  users.set_last_user(name);
  session_->set_user(users.load_user(name));
  if (screen_system()) screen_system()->pop_top();
}

void SelectUserScreen::open_new_user_screen() {
  dialog_.reset(new NewUserScreen(screen_system(), session_));
  if (screen_system()) screen_system()->push_popup(dialog_);
}

// Reads the selected line without a check; on_calculate disables the delete button while nothing
// is selected.
void SelectUserScreen::ask_delete() {
  PlaceholderMap names;
  names[L"%name%"] = list_->line(list_->selected_index());
  const std::wstring question = quern::loom::skin().text_with_placeholders("root/delete_confirmation/@text", names);
  dialog_ = message_screen_maker().make(session_->app(), kMessageYesNo, question,
                                        [this](int answer) { on_delete_answer(answer); });
  // If the maker returns no box, no question is shown and nobody is deleted.
  if (dialog_ && screen_system()) screen_system()->push_popup(dialog_);
}

void SelectUserScreen::on_delete_answer(int answer) {
  // The selection is read afresh because the answer arrives later than the question. With ann, bob
  // and cat listed and row 1 selected, Yes removes bob from names_ and from the list alike, and
  // row 1 is then cat in both.
  const int selected = list_->selected_index();
  if (answer == kMessageAnswerYes && selected >= 0 && selected < static_cast<int>(names_.size())) {
    const std::string name = names_[selected];
    session_->remove_user(name);
    // A farmer whose folder could not be moved aside stays (the box that follows says why).
    if (!session_->users().names().count(name)) {
      names_.erase(names_.begin() + selected);
      list_->remove_line(selected);
    }
  }
  // Raised for any answer: the rows have already been brought up to date in place, so the next
  // activation skips fill_list once and lowers the flag again.
  list_edited_ = true;
}

// Runs when the screen first appears and again when a dialog above it closes. The order matters: a
// user who is already logged in ends the screen before the list is touched, and the first-time
// choices need a filled list.
void SelectUserScreen::on_activated() {
  list_->focus();
  FHBasicScreen::on_activated();
  if (session_->has_user()) {
    // The new user screen has just made a player and logged them in.
    session_->users().set_last_user(session_->user()->name());
    if (screen_system()) screen_system()->pop_top();
    list_edited_ = false;
    return;
  }
  if (!list_edited_) fill_list();
  if (first_activation_) {
    // Lowered before the new user screen opens, so coming back from it without a player shows the
    // empty list instead of opening it again.
    first_activation_ = false;
    if (list_->line_count() == 0) {
      open_new_user_screen();
      list_edited_ = false;
      return;
    }
    // A single player needs no record of who played last; with several, the last user's row is
    // looked up. If that leaves no row selected, log_in does nothing and the player chooses by
    // hand.
    if (automatic_login_) {
      if (list_->line_count() == 1)
        list_->set_selected_index(0);
      else
        select_last_user();
      log_in();
      list_edited_ = false;
      return;
    }
  }
  select_last_user();
  list_edited_ = false;
}

// The buttons follow the selection here, so code that changes the selection need not update them.
void SelectUserScreen::on_calculate() {
  FHBasicScreen::on_calculate();
  const bool selected = list_->selected_index() != -1;
  ok_->set_enabled(selected);
  delete_->set_enabled(selected);
}

void SelectUserScreen::on_draw(Loom::Graphics* g) { header_->text_spot()->draw(g); }

// Both references to the picture are dropped, the control's and the screen's own, so a hidden
// screen does not hold it. load_background then finds the control without a picture and loads it
// again.
void SelectUserScreen::hide() {
  FHBasicScreen::hide();
  control()->set_background_image(nullptr);
  background_.reset();
}

void SelectUserScreen::load_background(Loom::Graphics*) {
  quern::loom::ScreenControl* root = control();
  if (root->background_image()) return;
  background_ = quern::loom::skin().load_image("data/select_user/select_user", true);
  root->set_background_image(background_);
}

}  // namespace quern::fern_hollow
