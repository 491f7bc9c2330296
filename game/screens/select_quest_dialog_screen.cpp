/*
 * Shows one button per sub-quest with a return button below, stacked and centred on a point from
 * the skin. The constructor creates the buttons first, summing their heights, and then places
 * them. A click goes through choose(), which records the sub-quest, or null for return, and closes
 * the screen.
 */
#include "game/screens/select_quest_dialog_screen.h"

#include <string>

#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/resource_manager.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/properties/property.h"

namespace quern::fern_hollow {

namespace select_quest_detail {

namespace ql = quern::loom;

const char kSelectQuestSkinPath[] = "root/select_quest_screen";

// Stored in the button's own set, which fans the value out to the button.
void set_property_value(ql::RectanglePropertyHolder& holder, const std::string& name, const std::string& value) {
  // A holder without a property set is left as it is.
  if (holder.properties()) holder.find_or_add_property(name, std::string(), nullptr)->set_value(value);
}

}  // namespace select_quest_detail

using namespace select_quest_detail;

SelectQuestDialogScreen::SelectQuestDialogScreen(Loom::LoomAppBase* app, const QuestManager::SubQuestSet& sub_quests)
    : FHBasicScreen(kSelectQuestSkinPath) {
  push_effect_ = std::make_unique<FaderPushScreenEffect>(this, app, 0.25f);
  ql::Skin& skin = ql::skin();
  const std::string path = kSelectQuestSkinPath;
  ql::Control* root = control();
  int total = 0;
  int n = 0;
  for (SubQuest* sub_quest : sub_quests) {
    ++n;
    // Numbering starts at 1, so the third sub-quest takes its skin values from
    // root/select_quest_screen/answer3.
    auto button = std::make_shared<ql::StringButton>(root, path + "/answer" + std::to_string(n), std::string());
    ql::RectanglePropertyHolder& rectangle = *button;
    set_property_value(rectangle, "button_style", skin.value(path, "buttons_styles", std::string()));
    set_property_value(rectangle, "align", skin.value(path, "align", std::string()));
    button->set_text(sub_quest->header());
    rectangle.set_dimensions({200, 30});
    // Only the pointer is captured, so the sub-quest must outlive the button.
    button->set_on_click([this, sub_quest] { choose(sub_quest); });
    buttons_.push_back(button);
    total += button->dimensions().height;
  }
  auto back = std::make_shared<ql::StringButton>(root, path + "/return", "root/button/return/@label");
  back->set_on_click([this] { choose(nullptr); });
  buttons_.push_back(back);
  total += back->dimensions().height;

  const math::Point2<int> center = skin.position(path + "/center");
  // The top can be set only once all heights are known, hence the second loop. With two 30-high
  // answers and a 40-high return button the total is 100, so the tops lie at -50, -20 and 10 from
  // the centre.
  int y = center.y - total / 2;
  for (const std::shared_ptr<ql::StringButton>& button : buttons_) {
    const math::Dimensions2<int> size = button->dimensions();
    static_cast<ql::RectanglePropertyHolder&>(*button).set_position({center.x - size.width / 2, y});
    y += size.height;
  }
  control()->set_background_image(ResourceManager::instance()->get_image("common", "data/main_menu/dialog_roll"));
}

SelectQuestDialogScreen::~SelectQuestDialogScreen() = default;

void SelectQuestDialogScreen::choose(SubQuest* sub_quest) {
  // Stored before the pop, so the choice is already set when the screen closes.
  selected_ = sub_quest;
  if (auto* system = screen_system()) system->pop_top();
}

quern::loom::ScreenEffect* SelectQuestDialogScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
