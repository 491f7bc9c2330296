#pragma once
// A popup offering a column of labelled buttons, each running a function its creator gives.
// Escape pops it; otherwise a button's function decides what happens.
#include <list>
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "game/screens/fh_basic_screen.h"

namespace quern::loom {
class StringPushButton;
}

namespace quern::fern_hollow {

class FaderPushScreenEffect;
class GameSession;

class SelectActionScreen : public FHBasicScreen {
 public:
  SelectActionScreen(GameSession& session, const std::string& skin_path);
  ~SelectActionScreen() override;

  // The button at the path's skin place, labelled by "<path>/text/@label".
  void add_action(const std::string& path, const boost::function<void()>& action);

  const std::list<std::shared_ptr<quern::loom::StringPushButton>>& actions() const { return actions_; }

 protected:
  void on_escape() override;
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  std::list<std::shared_ptr<quern::loom::StringPushButton>> actions_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
};

}  // namespace quern::fern_hollow
