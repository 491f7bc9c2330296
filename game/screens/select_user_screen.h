#pragma once
// The players known to the game: pick one, create one or delete one after a question. With
// automatic login the only player, or the one who played last, is logged in without a click;
// with no player at all the new user screen opens at once.
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/screens/fh_basic_screen.h"

namespace Loom {
class Image;
}

namespace quern::loom {
class LoomPropertyHolder;
class StringButton;
class TextSpotProp;
}  // namespace quern::loom

namespace quern::fern_hollow {

class GameSession;
class ListBoxControl;

class SelectUserScreen : public FHBasicScreen {
 public:
  SelectUserScreen(GameSession* session, bool automatic_login);
  ~SelectUserScreen() override;

  // One line per player, in the byte order of the names.
  void fill_list();
  // The last player's line, scrolled to the top; nothing when no line has that name.
  void select_last_user();
  // The selected player becomes current and the screen closes; once per screen.
  void log_in();
  void open_new_user_screen();
  void ask_delete();
  // The message box's numbering: 1 is Yes.
  void on_delete_answer(int answer);

  ListBoxControl& list() { return *list_; }
  quern::loom::StringButton& ok_button() { return *ok_; }
  quern::loom::StringButton& new_button() { return *new_; }
  quern::loom::StringButton& delete_button() { return *delete_; }
  const boost::shared_ptr<quern::screens::Screen>& dialog() const { return dialog_; }

  void load_background(Loom::Graphics* g) override;

 protected:
  void hide() override;
  void on_activated() override;
  void on_calculate() override;
  void on_draw(Loom::Graphics* g) override;

 private:
  void register_properties_();

  GameSession* session_;
  std::unique_ptr<quern::loom::StringButton> ok_;
  std::unique_ptr<quern::loom::StringButton> new_;
  std::unique_ptr<quern::loom::StringButton> delete_;
  std::unique_ptr<ListBoxControl> list_;
  // The stored bytes of each line's name, in the list's order: a name is found by these, never
  // by reading its shown form back.
  std::vector<std::string> names_;
  boost::shared_ptr<quern::screens::Screen> dialog_;
  bool first_activation_ = true;
  bool login_done_ = false;
  bool automatic_login_;
  bool list_edited_ = false;
  std::unique_ptr<quern::loom::TextSpotProp> header_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> screen_properties_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> list_properties_;
  std::shared_ptr<Loom::Image> background_;
};

}  // namespace quern::fern_hollow
