#pragma once
// Opens the first screen of a game of one mode. Starters are registered by mode name; the one
// mode, "adventure", opens the global map.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

namespace quern::screens {
class Screen;
}

namespace quern::fern_hollow {

class GameSession;

class GameStarter {
 public:
  virtual ~GameStarter() = default;
  virtual void start(GameSession& session) = 0;
};

class AdventureGameStarter : public GameStarter {
 public:
  void start(GameSession& session) override;
  // The global map it made.
  const boost::shared_ptr<quern::screens::Screen>& screen() const { return screen_; }

 private:
  boost::shared_ptr<quern::screens::Screen> screen_;
};

class GameStarterRegistry {
 public:
  using Factory = std::function<std::unique_ptr<GameStarter>()>;

  // Holds "adventure" from the start.
  static GameStarterRegistry& instance();
  void add(const std::string& mode, Factory factory);
  // Back to "adventure" alone.
  void reset();
  // Null for a mode nobody registered.
  std::unique_ptr<GameStarter> make(const std::string& mode) const;

 private:
  std::map<std::string, Factory> factories_;
};

// Placeholder actions of the menus: a system message box captioned "ipad".
void show_support_box();
void show_vote_box();
void show_news_box();
void show_tell_a_friend_box();

}  // namespace quern::fern_hollow
