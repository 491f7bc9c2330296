/*
 * Takes a name for a new player, creates the player and makes them the session's user. The OK
 * button's enabled state carries the verdict on the name: on_calculate() refreshes it from the
 * edit box, and confirm(), reached by click or Enter, goes by it. confirm() then creates the user
 * and queues the pop, while Cancel and Escape queue the pop alone. The background image is loaded
 * on demand and dropped when the screen is hidden.
 */
#include "game/screens/new_user_screen.h"

#include "framework/media/image.h"
#include "game/progress/game_session.h"
#include "game/progress/users_list.h"
#include "game/screens/player_names.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/edit_box.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace new_user_screen {

const std::string kPath = "root/new_user";
constexpr char kButtonStyle[] = "root/button_styles/normal";

// An empty name fails as well, since there is nothing to find. Spaces around other characters do
// no harm here: " a" passes and "  " does not.
bool has_other_than_spaces(const std::string& name) { return name.find_first_not_of(' ') != std::string::npos; }

}  // namespace new_user_screen

// The session is kept as a plain pointer and not owned, so it must outlive the screen.
NewUserScreen::NewUserScreen(quern::screens::ScreenSystem*, GameSession* session)
    : FHBasicScreen(new_user_screen::kPath), session_(session) {
  using namespace new_user_screen;
  namespace qp = quern::properties;
  quern::loom::ScreenControl* root = control();
  quern::loom::Skin& skin = quern::loom::skin();
  edit_ = std::make_unique<quern::loom::EditBox>(root->widget(), kPath + "/edit");
  ok_ = std::make_unique<quern::loom::StringButton>(root, kPath + "/ok", kButtonStyle, nullptr);
  cancel_ = std::make_unique<quern::loom::StringButton>(root, kPath + "/cancel", kButtonStyle, nullptr);
  header_ = std::make_unique<quern::loom::StringSpot>();
  properties_ = std::make_unique<quern::loom::LoomPropertyHolder>(kPath, quern::loom::kLangPropertyManagerId);

  ok_->set_on_click([this] { confirm(); });
  cancel_->set_on_click([this] {
    if (screen_system()) screen_system()->pop_top();
  });
  ok_->set_text(skin.text("root/button/ok/@label"));
  cancel_->set_text(skin.text("root/button/cancel/@label"));
  edit_->set_max_pixels(kMaxNamePixels);

  // The present size serves as the fallback. The result is applied at once, and the updater
  // carries the same setter.
  root->set_dimensions(properties_->property(
      "dimensions", root->dimensions(),
      qp::make_property_value_updater<const math::Dimensions2<int>&>(
          [root](const math::Dimensions2<int>& size) { root->set_dimensions(size); })));
  Loom::EditWidget& edit = *edit_;
  // These updaters hold the addresses of the widget's own fields, so the edit box must stay where
  // it is while they can still be called. Resize comes after the four reads, to apply them
  // together.
  const int x = properties_->property("edit_x", edit.mX, qp::make_value_updater(&edit.mX));
  const int y = properties_->property("edit_y", edit.mY, qp::make_value_updater(&edit.mY));
  const int width = properties_->property("width", edit.mWidth, qp::make_value_updater(&edit.mWidth));
  const int height = properties_->property("height", edit.mHeight, qp::make_value_updater(&edit.mHeight));
  edit.Resize(x, y, width, height);
  struct ColorProperty {
    const char* name;
    int index;
    Loom::Color fallback;
  };
  const ColorProperty colors[] = {{"text_color", Loom::EditWidget::kText, Loom::Color(255, 255, 255)},
                                  {"highlight_color", Loom::EditWidget::kSelection, Loom::Color(0, 0, 0)},
                                  {"highlight_text_color", Loom::EditWidget::kSelectedText, Loom::Color(255, 255, 255)}};
  for (const ColorProperty& c : colors) {
    // The index and the box pointer are copied into locals for the lambda to capture by value; the
    // colors array is gone once the constructor returns, so a reference to c would dangle.
    const int index = c.index;
    quern::loom::EditBox* box = edit_.get();
    edit.SetColor(index, properties_->property(c.name, c.fallback,
                                               qp::make_property_value_updater<const Loom::Color&>(
                                                   [box, index](const Loom::Color& color) { box->SetColor(index, color); })));
  }

  // Font and text come before the measuring below, because both the header's dimensions and its
  // centring use the text's size.
  header_->set_font(skin.font("root/font/default"));
  header_->set_color(Loom::Color(255, 255, 255));
  header_->set_text(skin.text("root/headers/@enter_new_user_name"));
  header_->set_dimensions(header_->text_size());
  math::Point2<int> header_position = skin.position(kPath + "/header");
  // The skin gives the middle of the header, so half the text's width is taken off: a middle of
  // 400 and a text 180 wide put the left edge at 310. This serves as the fallback for header_pos,
  // which is used as it stands, without centring.
  header_position.x -= header_->text_size().width / 2;
  quern::loom::StringSpot* header = header_.get();
  header_->set_position(properties_->property(
      "header_pos", header_position,
      qp::make_property_value_updater<const math::Point2<int>&>(
          [header](const math::Point2<int>& position) { header->set_position(position); })));
}

NewUserScreen::~NewUserScreen() = default;

// Accepts a name that has something besides spaces and is not yet in the users list. The text goes
// through player_name_bytes, just as in confirm(), so the name checked has the same form as the
// name created.
void NewUserScreen::update_ok_button() {
  const std::string name = player_name_bytes(edit_->text());
  const bool acceptable =
      new_user_screen::has_other_than_spaces(name) && session_->users().names().count(name) == 0;
  ok_->set_enabled(acceptable);
}

void NewUserScreen::confirm() {
  // Enter arrives here without passing through the button, so the enabled state has to be asked
  // for. confirmed_ stops a second Enter or click from creating another user while the screen is
  // still up.
  if (confirmed_ || !ok_->is_enabled()) return;
  confirmed_ = true;
  create_user(player_name_bytes(edit_->text()));
  if (screen_system()) screen_system()->pop_top();
}

// The order matters: the record is saved before the session hears of the user, so if saving
// throws, the session keeps the user it had. Both session calls get the same shared object.
void NewUserScreen::create_user(const std::string& name) {
  UsersList& users = session_->users();
  std::shared_ptr<User> user = users.create_user(name);
  // The player's folder exists from the start, with their record in it.
  users.save_user(*user);
  session_->created_user(user);
  session_->set_user(user);
}

void NewUserScreen::on_activated() {
  FHBasicScreen::on_activated();
  // Done at each activation, so typing goes to the name field without a click first.
  edit_->focus();
}

void NewUserScreen::on_calculate() {
  FHBasicScreen::on_calculate();
  // Checked on each pass rather than on a change of text, so the button also follows changes to
  // the users list.
  update_ok_button();
}

// Leaves as Cancel does, with no user created.
void NewUserScreen::on_escape() {
  if (screen_system()) screen_system()->pop_top();
}

void NewUserScreen::on_enter() { confirm(); }

// Both references have to go, this screen's and the control's, or the image would stay in memory.
// The cleared control is also what makes load_background load it again.
void NewUserScreen::hide() {
  FHBasicScreen::hide();
  background_.reset();
  control()->set_background_image(nullptr);
}

// Does nothing while the control has a picture, so repeated calls do not load it twice.
void NewUserScreen::load_background(Loom::Graphics* g) {
  quern::loom::ScreenControl* root = control();
  if (!root->background_image()) {
    background_ = quern::loom::skin().load_image("data/select_user/new_user", true);
    root->set_background_image(background_);
  }
}

// The question stands on the picture's title ribbon, as every dialog's title does. Drawn before
// the picture it would need a window in it onto the screen below, where the darkened list of
// players (names and all) showed around the words.
void NewUserScreen::on_draw(Loom::Graphics* g) { header_->draw(g); }

}  // namespace quern::fern_hollow
