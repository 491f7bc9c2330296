#pragma once
// The player's journal of quests, as a popup: one line per enabled quest that has a detail text,
// the header and the detail, finished quests in blue, stacked from the top without gaps. It only
// reads the quest manager; Escape or Enter closes it.
#include <list>
#include <memory>

#include "game/screens/fh_basic_screen.h"

namespace Loom {
class LoomAppBase;
}

namespace quern::loom {
class StringSpot;
}

namespace quern::fern_hollow {

class FaderPushScreenEffect;
class QuestManager;

class QuestInfoScreen : public FHBasicScreen {
 public:
  // The skin's font "root/quests/font" must exist: its error ends the construction.
  QuestInfoScreen(Loom::LoomAppBase* app, QuestManager& quests);
  ~QuestInfoScreen() override;

  void build_lines();
  const std::list<std::shared_ptr<quern::loom::StringSpot>>& lines() const { return lines_; }

 protected:
  void on_escape() override;
  void on_enter() override;
  void on_draw(Loom::Graphics* g) override;
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  QuestManager& quests_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
  std::list<std::shared_ptr<quern::loom::StringSpot>> lines_;
};

}  // namespace quern::fern_hollow
