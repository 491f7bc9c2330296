/*
 * Connects the concrete quest screens to the maker slots through which they are opened, so the
 * callers need not know the screen classes. Each maker is a lambda that builds a new screen per
 * call, and removal empties the slots in the reverse order of installation.
 */
#include "game/screens/quest_screen_makers.h"

#include <boost/make_shared.hpp>

#include "game/screens/app.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/quest_info_screen.h"
#include "game/screens/select_quest_dialog_screen.h"
#include "game/screens/town_popup_makers.h"

namespace quern::fern_hollow {

void install_quest_screen_makers() {
  quest_dialog_screen_maker().install([](App* app, QuestManager::SubQuest* sub_quest, QuestManager& quests) {
    // The text function outlives this call, so it captures a pointer by value and not the
    // reference parameter. The quest manager must therefore outlive the dialog that uses the
    // function.
    QuestManager* manager = &quests;
    return boost::shared_ptr<quern::screens::Screen>(boost::make_shared<QuestDialogScreen>(
        app, sub_quest, quests, [manager](const std::wstring& text) { return manager->with_held_counts(text); }));
  });
  select_quest_screen_maker().install([](App* app, const QuestManager::SubQuestSet& sub_quests) {
    auto screen = boost::make_shared<SelectQuestDialogScreen>(app, sub_quests);
    // The choice outlives the pop for as long as the town keeps the screen.
    SelectQuestDialogScreen* choice = screen.get();
    return SelectQuestScreen{screen, [choice] { return choice->selected_sub_quest(); }};
  });
  quest_info_screen_maker().install([](App* app, QuestManager& quests) {
    return boost::shared_ptr<quern::screens::Screen>(boost::make_shared<QuestInfoScreen>(app, quests));
  });
}

void remove_quest_screen_makers() {
  quest_info_screen_maker().remove();
  select_quest_screen_maker().remove();
  quest_dialog_screen_maker().remove();
}

}  // namespace quern::fern_hollow
