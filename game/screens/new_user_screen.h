#pragma once
// Asks the name of a new player: an edit box, OK (enabled only for an acceptable name) and
// Cancel. Confirming creates the player in the session's users list, makes them current and
// closes the screen.
#include <memory>
#include <string>

#include "game/screens/fh_basic_screen.h"

namespace Loom {
class Image;
}

namespace quern::loom {
class EditBox;
class LoomPropertyHolder;
class StringButton;
class StringSpot;
}  // namespace quern::loom

namespace quern::fern_hollow {

class GameSession;

class NewUserScreen : public FHBasicScreen {
 public:
  static constexpr int kMaxNamePixels = 180;

  NewUserScreen(quern::screens::ScreenSystem* screens, GameSession* session);
  ~NewUserScreen() override;

  // OK and Enter: with an acceptable name the player is created and the screen closes.
  void confirm();
  void create_user(const std::string& name);
  // OK is enabled exactly while the name has a character other than a space and no player has
  // it (letter case counts; spaces stay part of the name).
  void update_ok_button();

  quern::loom::EditBox& edit() { return *edit_; }
  quern::loom::StringButton& ok_button() { return *ok_; }
  quern::loom::StringButton& cancel_button() { return *cancel_; }
  const quern::loom::StringSpot& header() const { return *header_; }

  void load_background(Loom::Graphics* g) override;

 protected:
  void hide() override;
  void on_activated() override;
  void on_calculate() override;
  void on_escape() override;
  void on_enter() override;
  void on_draw(Loom::Graphics* g) override;

 private:
  GameSession* session_;
  std::unique_ptr<quern::loom::EditBox> edit_;
  std::unique_ptr<quern::loom::StringButton> ok_;
  std::unique_ptr<quern::loom::StringButton> cancel_;
  std::unique_ptr<quern::loom::StringSpot> header_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> properties_;
  std::shared_ptr<Loom::Image> background_;
  // One confirmation per screen: Enter may reach both the edit box and the screen.
  bool confirmed_ = false;
};

}  // namespace quern::fern_hollow
