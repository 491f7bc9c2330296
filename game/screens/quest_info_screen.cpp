/*
 * Turns the enabled quests into a column of text lines and shows them as a popup. The constructor
 * builds the lines once through build_lines, and on_draw only paints what is stored, so later
 * quest progress appears only after another build_lines call. Both close keys pop the top of the
 * screen stack.
 */
#include "game/screens/quest_info_screen.h"

#include "framework/media/color.h"
#include "game/progress/quest_manager.h"
#include "game/screens/fader_push_screen_effect.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_spot.h"

namespace quern::fern_hollow {

QuestInfoScreen::QuestInfoScreen(Loom::LoomAppBase* app, QuestManager& quests)
    : FHBasicScreen("root/quest_info_screen"),
      quests_(quests),
      push_effect_(std::make_unique<FaderPushScreenEffect>(this, app, 0.25f)) {
  build_lines();
}

QuestInfoScreen::~QuestInfoScreen() = default;

void QuestInfoScreen::build_lines() {
  lines_.clear();
  std::shared_ptr<Loom::Font> font = quern::loom::skin().font("root/quests/font");
  int y = 0;
  for (const std::string& name : quests_.enabled_quests()) {
    const quern::loom::quests::Quest* quest = quests_.quest_map().find(name);
    if (!quest || quest->detail().empty()) continue;
    auto line = std::make_shared<quern::loom::StringSpot>();
    line->set_font(font);
    line->set_color(quest->status() == 1 ? Loom::Color(0, 0, 255) : Loom::Color(0, 0, 0));
    line->set_text(quest->header() + L" -> " + quest->detail());
    line->set_dimensions(line->text_size());
    // Each line starts where the one before it ended: heights of 20 and 25 put three lines at 0,
    // 20 and 45. A skipped quest leaves y untouched.
    line->set_position({0, y});
    y += line->dimensions().height;
    lines_.push_back(line);
  }
}

void QuestInfoScreen::on_escape() {
  if (auto* system = screen_system()) system->pop_top();
}

void QuestInfoScreen::on_enter() {
  if (auto* system = screen_system()) system->pop_top();
}

void QuestInfoScreen::on_draw(Loom::Graphics* g) {
  for (const auto& line : lines_) line->draw(g);
}

// Hands out a plain pointer; push_effect_ keeps the ownership, so the effect lives as long as this
// screen.
quern::loom::ScreenEffect* QuestInfoScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
