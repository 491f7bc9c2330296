#pragma once
// The choice among the sub-quests one quest holder offers: a column of their headers and a
// return button, centred on the skin's point. The screen keeps the choice (none on return) and
// pops itself; its owner reads the choice afterwards. No key leaves it.
#include <memory>
#include <vector>

#include "game/progress/quest_manager.h"
#include "game/screens/fh_basic_screen.h"

namespace Loom {
class LoomAppBase;
}

namespace quern::loom {
class StringButton;
}

namespace quern::fern_hollow {

class FaderPushScreenEffect;

class SelectQuestDialogScreen : public FHBasicScreen {
 public:
  using SubQuest = quern::loom::quests::SubQuest;

  // The set is read here only; its sub-quests must outlive the screen.
  SelectQuestDialogScreen(Loom::LoomAppBase* app, const QuestManager::SubQuestSet& sub_quests);
  ~SelectQuestDialogScreen() override;

  SubQuest* selected_sub_quest() const { return selected_; }
  // Keeps the choice, then the pop.
  void choose(SubQuest* sub_quest);

  // The sub-quests' buttons in the set's order, the return button last.
  const std::vector<std::shared_ptr<quern::loom::StringButton>>& buttons() const { return buttons_; }

 protected:
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  SubQuest* selected_ = nullptr;
  std::vector<std::shared_ptr<quern::loom::StringButton>> buttons_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
};

}  // namespace quern::fern_hollow
