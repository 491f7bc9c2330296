/*
 * Shows the game's counters as labels and turns clicks and keys into requests on the game. Water
 * and storage counts arrive through inventory listeners, while money, day, level and experience
 * are polled on each draw. The refresh methods for the labels remember the last number shown and
 * return early when it stands, so text is formatted only on a change; -1 marks a number not shown
 * yet. The menu button merely raises a flag that the owner reads and clears, whereas the area over
 * the level opens its window directly.
 */
#include "game/farm/item_stat_panel.h"

#include <algorithm>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/farm/water.h"
#include "game/progress/config_values.h"
#include "game/progress/exp_levels.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/format_number.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/resource_manager.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace item_stat_detail {

const char kPath[] = "root/game_screen/item_stat";
const char kShowCapacity[] = "options/@show_capacity";
const char kDelimiter[] = "root/delimiter/@text";
const char kCountFont[] = "root/button/shop/font";

// Virtual-key codes of the panel's keys.
constexpr int kKeyC = 67;
constexpr int kKeyE = 69;
constexpr int kKeyM = 77;
constexpr int kKeyZ = 90;

struct LabelSpec {
  const char* name;
  // The text path of the label's editable set; its text is written by the panel.
  const char* text_path;
};

// In creation order, as ItemStatPanel::Label numbers them.
const LabelSpec kLabels[ItemStatPanel::label_count] = {
    {"/water_count", ""},    {"/product_count", ""},      {"/money_count", ""},
    {"/day_count", "common"}, {"/money_title", "common"},  {"/hero_title", "common"},
    {"/storage_title", "common"}, {"/water_title", "common"}, {"/day_title", "common"},
    {"/hero_level", "common"},
};

// Read from the user configuration on each call, so a switch takes effect at the next formatting.
// A missing option counts as 0, which hides the capacities.
int show_capacity() {
  const int absent = 0;
  return quern::loom::user_config().get_int(kShowCapacity, &absent);
}

}  // namespace item_stat_detail

// With thresholds 100 and 300, experience 150 gives (150 - 100) / (300 - 100) = 0.25. Experience
// outside the two thresholds is clamped to 0 or 1. The thresholds are held as doubles so that the
// division keeps its fraction.
float experience_share(const ExpLevels& levels, int level, int experience) {
  const double from = levels.threshold(level);
  const double to = levels.threshold(level + 1);
  // Two equal thresholds leave nothing to reach: the level is as good as full.
  if (to == from) return 1.0f;
  const double share = (experience - from) / (to - from);
  return static_cast<float>(std::min(1.0, std::max(0.0, share)));
}

// --- the view area -----------------------------------------------------------------------------

ItemStatPanel::StatViewButton::StatViewButton()
    : rectangle_(this, std::string(item_stat_detail::kPath) + "/view_button", quern::loom::kLangPropertyManagerId) {
  set_finger_cursor(true);
}

ItemStatPanel::StatViewButton::~StatViewButton() = default;

// Lets through select presses alone; handle_event still checks whether the press falls inside the
// area.
quern::loom::EventFilterResult ItemStatPanel::StatViewButton::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::SelectPressEvent*>(&event) != nullptr);
}

quern::loom::EventHandleResult ItemStatPanel::StatViewButton::handle_event(const quern::loom::events::Event& event) {
  using quern::loom::EventHandleResult;
  const auto* press = dynamic_cast<const quern::loom::SelectPressEvent*>(&event);
  // A press that something else has already handled is left alone, so one click does not act
  // twice.
  if (!press || event.handled_by()) return EventHandleResult(false);
  const math::Point2<int>* p = press->position();
  if (!p || !hit_test(*p)) return EventHandleResult(false);
  if (on_click_) on_click_();
  // A press inside the area counts as handled even when no click function is set, so it goes no
  // further as an open event.
  return EventHandleResult(true);
}

// --- the panel ---------------------------------------------------------------------------------

ItemStatPanel::ItemStatPanel(quern::loom::Control* parent, Game& game)
    : ItemStatControl(parent, item_stat_detail::kPath, quern::loom::kLangPropertyManagerId),
      game_(&game),
      water_manager_(&game.inventory_manager(Water())),
      product_manager_(&game.inventory_manager(Product())),
      experience_bar_(this, "experience_progress"),
      experience_rectangle_(&experience_bar_, this, std::string(item_stat_detail::kPath) + "/experience", false,
                            quern::loom::kLangPropertyManagerId),
      view_button_(std::make_shared<StatViewButton>()) {
  ScopeProfiler profile("ItemStatControl::ItemStatControl");
  using namespace item_stat_detail;
  const std::string path = kPath;
  menu_button_ = std::make_unique<quern::loom::StringButton>(this, path + "/menu", "root/button_styles/menu_small", nullptr);
  // The parent gets a raw pointer; ownership stays with the view_button_ member.
  add_child(view_button_.get());
  {
    ScopeProfiler labels("ItemStatControl::TextSpotsConstructing");
    // The index is both the Label value and the row of kLabels, so the enum and the table must
    // keep the same order. A label added to one needs its row in the other.
    for (int i = 0; i < label_count; ++i)
      labels_[i] = std::make_unique<quern::loom::TextSpotProp>(this, path + kLabels[i].name, kLabels[i].text_path,
                                                               quern::loom::kLangPropertyManagerId,
                                                               quern::loom::kLangPropertyManagerId);
  }
  quern::loom::Skin& skin = quern::loom::skin();
  // Nothing opens here: the owner polls menu_requested() and calls clear_menu_request() once it
  // has taken the request.
  menu_button_->set_on_click([this] { menu_requested_ = true; });
  menu_button_->set_text(skin.text("root/button/game_menu/@label"));

  const std::pair<Label, const char*> titles[] = {{money_title, "root/stats/@money_title"},
                                                  {hero_title, "root/stats/@hero_title"},
                                                  {storage_title, "root/stats/@storage_title"},
                                                  {water_title, "root/stats/@water_title"},
                                                  {day_title, "root/stats/@day_title"}};
  for (const auto& [label, text_path] : titles) labels_[label]->text_spot()->set_text(skin.text(text_path));

  // The listeners capture this, so their ids are kept for the destructor to remove them. They
  // report later changes only; the refresh calls further down fill in the first counts.
  water_listener_ =
      water_manager_->add_change_listener([this](const InventoryManager& manager) { refresh_water_(manager); });
  product_listener_ =
      product_manager_->add_change_listener([this](const InventoryManager& manager) { refresh_storage_(manager); });

  view_button_->set_on_click([this] { open_view_(); });
  experience_bar_.set_progress_image(ResourceManager::instance()->get_image("common", "data/game/level_up/exp_progress"));

  using quern::properties::make_property_value_updater;
  for (Label label : {water_count, product_count, money_count}) {
    quern::loom::TextSpot* spot = labels_[label]->text_spot().get();
    // The label's own registration may have stored an empty name already: that means the default.
    labels_[label]->text_holder()->property_text(
        "font", kCountFont, make_property_value_updater<const std::string&>([spot](const std::string& name) {
          // A name that finds no font leaves the spot with the font it already has.
          if (std::shared_ptr<Loom::Font> font = quern::loom::skin().find_font(name.empty() ? kCountFont : name))
            spot->set_font(font);
        }));
  }
  // The level number keeps its own alignment; the other labels share one setting.
  for (int i = 0; i < label_count; ++i)
    if (i != hero_level) labels_[i]->text_spot()->set_align(1);

  // The cached numbers start at -1, so even a count of 0 differs from them and gets written here.
  refresh_water_(*water_manager_);
  refresh_storage_(*product_manager_);
  refresh_money_();
  refresh_day_();

  background_ = ResourceManager::instance()->get_image("common", "data/game/stat_control");

  quern::loom::TextSpotProp& level = *labels_[hero_level];
  // An empty stored font is replaced by the level's default, and the default is written into the
  // property too, so the property and the drawn label agree. No updater is passed in these calls,
  // which is why the font is also set on the spot by hand.
  if (level.text_holder()->property_text("font", std::string(), nullptr).empty()) {
    const std::string font = "root/level/font";
    if (properties::Property* property = level.text_holder()->find_or_add_property("font", font, nullptr))
      property->set_value(font);
    if (std::shared_ptr<Loom::Font> found = skin.find_font(font)) level.text_spot()->set_font(found);
  }
  refresh_level_();
}

// The managers are reached through plain pointers and must outlive the panel. Without the removal
// they would keep listeners that point at a destroyed panel.
ItemStatPanel::~ItemStatPanel() {
  water_manager_->remove_change_listener(water_listener_);
  product_manager_->remove_change_listener(product_listener_);
}

const std::wstring& ItemStatPanel::label_text(Label label) const { return labels_[label]->text_spot()->text(); }

void ItemStatPanel::set_label_(Label label, const std::wstring& text) {
  quern::loom::TextSpot& spot = *labels_[label]->text_spot();
  // Equal text is not set again, which spares the spot needless work.
  if (spot.text() != text) spot.set_text(text);
}

// Count 5 with capacity 20 gives "5 / 20" when capacities are shown and "5" otherwise.
std::wstring ItemStatPanel::count_text_(int count, int capacity) const {
  std::wstring text = std::to_wstring(count);
  if (item_stat_detail::show_capacity() != 0) text += L" / " + std::to_wstring(capacity);
  return text;
}

void ItemStatPanel::refresh_water_(const InventoryManager& manager) {
  const int count = manager.count(Water());
  // The manager reports changes of other items as well, so an unchanged water count ends here
  // before the capacity is looked up or text is built.
  if (count == shown_water_) return;
  shown_water_ = count;
  set_label_(water_count, count_text_(count, game_->current_farm()->water_capacity()));
}

void ItemStatPanel::refresh_storage_(const InventoryManager& manager) {
  // Only the manager's groups are asked for; the group is not made here.
  auto group = manager.groups().find("product");
  // A manager with no product group yet counts as holding 0.
  const int count = group == manager.groups().end() ? 0 : group->second.held_count();
  if (count == shown_storage_) return;
  shown_storage_ = count;
  set_label_(product_count, count_text_(count, game_->current_farm()->product_capacity()));
}

void ItemStatPanel::refresh_money_() {
  const int money = game_->money();
  if (money == shown_money_) return;
  shown_money_ = money;
  set_label_(money_count, format_number(money, item_stat_detail::kDelimiter));
}

void ItemStatPanel::refresh_day_() {
  // The day shown is a whole number and at least 1, so a game still at day 0 reads 1.
  const int day = std::max(1, static_cast<int>(game_->day()));
  if (day == shown_day_) return;
  shown_day_ = day;
  const std::wstring text = std::to_wstring(day);
  // The panel is marked dirty only when the visible text really changes.
  if (label_text(day_count) == text) return;
  set_label_(day_count, text);
  mark_dirty();
}

// A panel that outlives a level-up (the town's) shows the new level too.
void ItemStatPanel::refresh_level_() {
  const int level = game_->level();
  if (level == shown_level_) return;
  shown_level_ = level;
  // Levels count from 0 inside the game and from 1 on screen, so level 0 is shown as 1.
  set_label_(hero_level, format_number(level + 1, item_stat_detail::kDelimiter));
}

void ItemStatPanel::refresh_experience_() {
  // Worked out anew on each draw with no cached value, since experience and both thresholds can
  // move independently of the label numbers.
  experience_bar_.set_value(experience_share(game_->exp_levels(), game_->level(), game_->experience()));
}

void ItemStatPanel::on_draw(Loom::Graphics* g) {
  if (background_) g->DrawImage(background_, 0, 0);
  // These three have no listener, so they are brought up to date here, before the labels are
  // drawn; otherwise a change would appear one draw late.
  refresh_money_();
  refresh_day_();
  refresh_level_();
  for (const auto& label : labels_) label->text_spot()->draw(g);
  refresh_experience_();
  experience_bar_.draw(g);
}

// Admits key events of any kind; handle_event then narrows them to presses, so a release does not
// repeat the action.
quern::loom::EventFilterResult ItemStatPanel::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::KeyEvent*>(&event) != nullptr);
}

quern::loom::EventHandleResult ItemStatPanel::handle_event(const quern::loom::events::Event& event) {
  using quern::loom::EventHandleResult;
  const auto* key = dynamic_cast<const quern::loom::KeyPressEvent*>(&event);
  if (!key || event.handled_by()) return EventHandleResult(false);
  switch (key->key()) {
    case item_stat_detail::kKeyC: {
      // Any nonzero setting becomes 0 and 0 becomes 1. The choice lives in the user configuration
      // rather than in the panel, so other panels read the same one.
      quern::loom::user_config().set_int(item_stat_detail::kShowCapacity, item_stat_detail::show_capacity() == 0 ? 1 : 0);
      // Written again in the new form even when the counts stand.
      shown_water_ = shown_storage_ = -1;
      InventoryManager& farm_items = game_->current_farm()->inventory_manager();
      refresh_water_(farm_items);
      refresh_storage_(farm_items);
      break;
    }
    case item_stat_detail::kKeyE:
      // Cheats are checked at the moment of the press, and without them the key does nothing.
      if (cheats_enabled()) game_->add_exp(100);
      break;
    case item_stat_detail::kKeyM:
      if (cheats_enabled()) game_->add_money(1000);
      break;
    case item_stat_detail::kKeyZ:
      if (cheats_enabled()) game_->set_money(0);
      break;
    default:
      break;
  }
  // Even a key that acted is reported as not handled, so the panel does not claim it from other
  // controls.
  return EventHandleResult(false);
}

void ItemStatPanel::open_view_() {
  GameSession* session = game_->session();
  // Without a session there is nothing to view, and the window opened earlier stays in
  // view_screen_.
  if (!session) return;
  // The panel keeps its own share of the window and drops its share of the previous one. The
  // window is stored before the app is looked up, so view_screen() returns it even when there is
  // no screen system to push it to.
  view_screen_.reset(new LevelUpScreen(session, true));
  if (App* app = session->app())
    if (quern::loom::ScreenSystem* system = app->screen_system()) system->push_popup(view_screen_);
}

// Must run before a farm or town asks the maker for its panel. The caller receives ownership,
// while the game is passed by reference and has to outlive the panel.
void install_item_stat_control_maker() {
  item_stat_control_maker().install([](quern::loom::Control* parent, Game& game) -> std::unique_ptr<ItemStatControl> {
    return std::make_unique<ItemStatPanel>(parent, game);
  });
}

}  // namespace quern::fern_hollow
