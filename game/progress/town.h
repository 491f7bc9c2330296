#pragma once
// The town of one location: its quests as the location's quest file gives them, the quest
// manager that runs them on the game, the old traders' records saved games still carry, and the
// town screen's request for the game menu.
#include <map>
#include <memory>
#include <string>

#include "game/farm/control_makers.h"
#include "game/progress/old_shop.h"
#include "game/progress/quest_manager.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/quests/quest.h"

namespace quern::fern_hollow {

class Game;

class Town {
 public:
  // Reads the location's quest file and the quests' texts of the current language; a missing
  // file leaves the town without quests or texts.
  Town(Game* game, const std::string& name);
  // An empty town that `read` is about to fill.
  explicit Town(Game* game);
  virtual ~Town() = default;
  Town(const Town&) = delete;
  Town& operator=(const Town&) = delete;

  virtual bool menu_requested() const { return menu_request_; }
  virtual void request_menu() { menu_request_ = true; }
  virtual void clear_menu_request() { menu_request_ = false; }
  virtual void write(io::OStream& out) const;
  // The quest file's current quests replace the saved ones and take over their state. A
  // damaged record throws.
  virtual void read(io::IStream& in);
  virtual void update(float seconds) {}
  virtual void attach_controls(quern::loom::Control* parent) {}
  virtual void detach_controls() {}

  // For the town screen.
  void on_enter(quern::loom::Control* parent) { attach_controls(parent); }
  void on_update(float seconds) { update(seconds); }
  void on_leave() { detach_controls(); }

  Game* game() const { return game_; }
  const std::string& name() const { return name_; }
  QuestManager& quest_manager() { return quest_manager_; }
  const std::map<std::string, OldShop>& traders() const { return traders_; }

 private:
  void load_quest_file_();
  void load_quest_texts_();

  Game* game_;
  quern::loom::quests::QuestMap quests_;
  std::string name_;
  QuestManager quest_manager_;
  std::map<std::string, OldShop> traders_;
  bool menu_request_ = false;
};

// The town as the game keeps it: with the item statistics panel on the town screen.
class SimpleTown : public Town {
 public:
  using Town::Town;
  ~SimpleTown() override;

  void clear_menu_request() override;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;
  // Takes over the panel's menu button, then lets the panel run its frame.
  void update(float seconds) override;
  // Without an installed panel maker the town shows no panel.
  void attach_controls(quern::loom::Control* parent) override;
  void detach_controls() override;

  ItemStatControl* stat_panel() const { return stat_panel_.get(); }

 private:
  std::unique_ptr<ItemStatControl> stat_panel_;
};

}  // namespace quern::fern_hollow
