#include "game/start_up/whole_game_player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "game/farm/bug.h"
#include "game/farm/come_up_control_from_point_controller.h"
#include "game/farm/farm.h"
#include "game/farm/game_field_control.h"
#include "game/farm/game_well_control.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/progress/bouquet.h"
#include "game/progress/bouquet_items.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/quest_manager.h"
#include "game/progress/town.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/bugs_loading_screen.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/pause_screen.h"
#include "game/screens/product_storage_shop_item.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/ridges_shop_item.h"
#include "game/screens/screen_makers.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/select_quest_dialog_screen.h"
#include "game/screens/sell_products_control.h"
#include "game/screens/sell_shop_vegetation.h"
#include "game/screens/shop_control.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/screens/water_storage_shop_item.h"
#include "game/screens/well_shop_item.h"
#include "game/start_up/tour_frames.h"
#include "game/support/quest_wants.h"
#include "framework/shell/widget.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/quests/quest_dialog.h"

namespace game_main_test {

namespace {

namespace qq = quern::loom::quests;
using Point = quern::math::Point2<int>;

// The session of the run, noted by the map's maker.
fh::GameSession* whole_game_session = nullptr;

// Updates between two actions on one screen: what a click did shows by then.
constexpr int kWholeGameActionGap = 15;
// The farm's extra 10 ms steps after each update of the day: a quarter of a second per frame.
constexpr int kWholeGameFarmSteps = 24;
// The field is looked at every so many updates of the day: every second of the farm's time.
constexpr int kWholeGameDayGap = 4;
// Updates a new screen settles before the player acts on it: fades are over by then. The town's
// large talker fades in for a second and takes clicks only once it is fully there.
constexpr int kWholeGameSettle = 40;
constexpr int kWholeGameTownSettle = 120;
// Seconds before a thirsty plant would wither: it is watered then, unless water is plenty.
constexpr float kWholeGameWaterLate = 3.0f;
// The field's cursor over a bug.
constexpr int kWholeGameAttackCursor = 6;
const char* const kWholeGameLocations[] = {"location_1", "location_2", "location_3", "location_4"};

// With FH_TOUR_FRAMES naming a folder, the road is written to its "whole_game.txt" as it goes
// (a death test's own output shows only once it ends).
void whole_game_trace(int update, const std::string& what) {
  const char* folder = std::getenv("FH_TOUR_FRAMES");
  if (!folder) return;
  if (FILE* out = std::fopen((std::string(folder) + "/whole_game.txt").c_str(), "a")) {
    std::fprintf(out, "[%d] %s\n", update, what.c_str());
    std::fclose(out);
  }
}

Point centre_of(const quern::loom::Control& control) {
  const auto at = control.absolute_position();
  const auto size = control.dimensions();
  return Point(at.x + size.width / 2, at.y + size.height / 2);
}

bool shown(const quern::loom::Control* control) { return control && control->is_visible() && control->is_enabled(); }

// A purchase dialog comes up (and goes) a step per drawn frame, taking every click meanwhile.
bool whole_game_dialog_moving(const quern::loom::Control& control) {
  for (Loom::Widget* child : control.widget()->GetChildren()) {
    const quern::loom::Control* hosted = quern::loom::Control::control_of(child);
    if (dynamic_cast<const fh::ComeUpControlFromPointController::AllEventsHandler*>(hosted) ||
        (hosted && whole_game_dialog_moving(*hosted)))
      return true;
  }
  return false;
}

}  // namespace

bool find_farm_cursor(fh::Farm& farm, const quern::math::Point2<int>& centre, int reach, int kind,
                      quern::math::Point2<int>& found) {
  for (int y = centre.y - reach; y <= centre.y + reach; y += 2)
    for (int x = centre.x - reach; x <= centre.x + reach; x += 2)
      if (farm.cursor_kind(quern::math::Point2<int>(x, y)) == kind) {
        found = quern::math::Point2<int>(x, y);
        return true;
      }
  return false;
}

std::string game_screen_kind(const boost::shared_ptr<quern::screens::Screen>& screen) {
  if (boost::dynamic_pointer_cast<fh::GameScreen>(screen)) return "day";
  if (boost::dynamic_pointer_cast<fh::GameMenuScreen>(screen)) return "game_menu";
  if (boost::dynamic_pointer_cast<fh::PauseScreen>(screen)) return "pause";
  if (boost::dynamic_pointer_cast<fh::LevelUpScreen>(screen)) return "level_up";
  if (boost::dynamic_pointer_cast<fh::ContinueDayScreen>(screen)) return "continue_day";
  if (boost::dynamic_pointer_cast<fh::TownScreen>(screen)) return "town";
  if (boost::dynamic_pointer_cast<fh::ShopScreenFarm>(screen)) return "shop";
  if (boost::dynamic_pointer_cast<fh::QuestDialogScreen>(screen)) return "quest";
  if (boost::dynamic_pointer_cast<fh::SelectQuestDialogScreen>(screen)) return "select_quest";
  if (boost::dynamic_pointer_cast<fh::MessageScreen>(screen)) return "message";
  if (boost::dynamic_pointer_cast<fh::NewOrContinueGameScreen>(screen)) return "new_or_continue";
  if (boost::dynamic_pointer_cast<fh::BouquetsScreen>(screen)) return "bouquets";
  if (boost::dynamic_pointer_cast<fh::HighScoresScreen>(screen)) return "high_scores";
  if (auto tutorial = boost::dynamic_pointer_cast<fh::TutorialScreen>(screen)) return "tutorial_" + tutorial->topic();
  if (boost::dynamic_pointer_cast<fh::bugs_loading::LS>(screen)) return "bugs_loading";
  const std::string kind = kind_of(screen);
  if (kind == "other" && screen) {
    const auto& shown = *screen;
    return std::string("other:") + typeid(shown).name();
  }
  return kind;
}

WholeGamePlayer::WholeGamePlayer(Goal goal, bool continues) : goal_(std::move(goal)), continues_(continues) {}

void run_farm_days_ahead(ScriptedApp& app) {
  // Updates the day has been on top: the farm runs ahead from the tenth.
  auto on_top = std::make_shared<int>(0);
  app.world = [on_top](ScriptedApp& app) {
    const auto day = boost::dynamic_pointer_cast<fh::GameScreen>(app.top());
    fh::Farm* farm = day ? day->farm() : nullptr;
    *on_top = farm ? *on_top + 1 : 0;
    if (!farm || *on_top < 10) return;
    for (int n = 0; n < kWholeGameFarmSteps && !farm->is_day_over(); ++n) farm->update(0.01f);
  };
}

// The map as the game makes it, its session noted (installed once the game's own makers are).
void WholeGamePlayer::note_session_() {
  fh::global_map_screen_maker().install([](fh::GameSession& s) -> boost::shared_ptr<quern::screens::Screen> {
    whole_game_session = &s;
    return boost::shared_ptr<quern::screens::Screen>(new fh::GlobalMapScreen(s));
  });
}

void WholeGamePlayer::forget_session_maker() {
  fh::global_map_screen_maker().remove();
  whole_game_session = nullptr;
}

fh::Game* WholeGamePlayer::game_() const { return whole_game_session ? whole_game_session->game() : nullptr; }

std::string WholeGamePlayer::newest_location_() const {
  std::string newest;
  if (fh::Game* game = game_())
    for (const char* location : kWholeGameLocations)
      if (game->town_enabled(location)) newest = location;
  return newest;
}

// Faults are noted; a run that keeps meeting them ends.
void WholeGamePlayer::fault_(ScriptedApp& app, const std::string& what) {
  whole_game_trace(app.updates, "fault: " + what);
  ledger_.faults.push_back(what);
  if (ledger_.faults.size() > 20) app.update_limit = app.updates;
}

void WholeGamePlayer::click_(ScriptedApp& app, int x, int y) {
  app.click(x, y);
  ++ledger_.clicks;
}

void WholeGamePlayer::click_(ScriptedApp& app, const quern::loom::Control& control) {
  app.click(control);
  ++ledger_.clicks;
}

void WholeGamePlayer::key_(ScriptedApp& app, uint32_t scancode) {
  app.key(scancode);
  ++ledger_.keys;
}

void WholeGamePlayer::keep_(ScriptedApp& app, const std::string& stop) {
  whole_game_trace(app.updates, "stop: " + stop);
  stops_.push_back(stop);
  const Pixels frame = app.frame_now();
  frames_.emplace(stop, frame);
  dump_tour_frame("whole_" + std::to_string(stops_.size()) + "_" + stop, frame);
}

void WholeGamePlayer::operator()(ScriptedApp& app) {
  updates_ = app.updates;
  const std::string kind = game_screen_kind(app.top());
  on_top_ = kind == last_kind_ ? on_top_ + 1 : 0;
  if (kind != last_kind_) {
    wait_ = kind == "town" ? kWholeGameTownSettle : kWholeGameSettle;
    whole_game_trace(app.updates, "top: " + kind);
    // A new visit of the town, not the return from one of its dialogs.
    static const std::set<std::string> kWholeGameArrivals = {"global_map", "shop", "continue_day", "day", "new_or_continue",
                                                              "main_menu"};
    if (kind == "town" && kWholeGameArrivals.count(last_kind_)) {
      idle_holders_.clear();
      talked_holder_.clear();
    }
    if (kind == "shop" && last_kind_ != "bouquets" && last_kind_.rfind("tutorial_", 0) != 0 && last_kind_ != "message") {
      sold_this_visit_ = false;
      sold_plant_this_visit_ = false;
      water_dialog_done_ = false;
    }
  }
  last_kind_ = kind;
  if (fh::Game* game = game_()) last_location_ = game->location().empty() ? last_location_ : game->location();
  if (kind == "new_user" && named_ && on_top_ == 20) key_(app, pw::scancode::Return);
  if (kind == "bugs_loading") {
    if (on_top_ % 10 == 9) click_(app, 400, 300);
    return;
  }
  if (kind == "day") {
    day_(app);
    return;
  }
  if (kind == "shop") {
    auto shop = boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top());
    if (shop && shop->shop_control() && whole_game_dialog_moving(*shop->shop_control())) app.look();
  }
  if (--wait_ > 0) return;
  wait_ = kWholeGameActionGap;
  app.look();
  act_(app, kind);
}

void WholeGamePlayer::act_(ScriptedApp& app, const std::string& kind) {
  fh::Game* game = game_();
  if (skip_to_a_named_player(app, kind, named_, on_top_) || kind == "new_user") return;
  if (kind == "main_menu") {
    if (!started_) {
      started_ = true;
      note_session_();
      click_(app, fh::main_menu()->adventure_button());
    } else {
      click_(app, fh::main_menu()->exit_button());
    }
  } else if (kind == "new_or_continue") {
    auto screen = boost::dynamic_pointer_cast<fh::NewOrContinueGameScreen>(app.top());
    click_(app, continues_ ? screen->continue_button() : screen->new_game_button());
  } else if (kind == "comics") {
    click_(app, boost::dynamic_pointer_cast<fh::ComicsScreen>(app.top())->ok_button());
  } else if ((kind == "town" || kind == "shop" || kind == "global_map") && continues_ && !back_seen_ && game) {
    // The first settled screen of a continued game: where the player was.
    back_seen_ = true;
    restored_frame_ = app.frame_now();
    for (const auto& screen : fh::screen_system()->screens()) restored_stack_.push_back(game_screen_kind(screen));
    keep_(app, "restored_" + kind);
    wait_ = 1;
  } else if (kind == "global_map") {
    if (game && (leaving_ || goal_(*game))) {
      goal_met_ = true;
      leaving_ = true;
      key_(app, pw::scancode::Escape);
      return;
    }
    auto map = boost::dynamic_pointer_cast<fh::GlobalMapScreen>(app.top());
    const std::string newest = newest_location_();
    for (size_t i = 0; i < map->towns().size(); ++i)
      if (newest == kWholeGameLocations[i] && map->towns()[i]->button) {
        keep_(app, "map_" + newest);
        click_(app, *map->towns()[i]->button);
        wait_ = kWholeGameSettle;
        return;
      }
    fault_(app, "no town to go to on the map");
    key_(app, pw::scancode::Escape);
  } else if (kind == "town") {
    town_(app);
  } else if (kind == "quest") {
    quest_(app);
  } else if (kind == "select_quest") {
    auto screen = boost::dynamic_pointer_cast<fh::SelectQuestDialogScreen>(app.top());
    if (!screen->buttons().empty()) click_(app, *screen->buttons().front());
  } else if (kind == "shop") {
    shop_(app);
  } else if (kind == "bouquets") {
    bouquets_(app);
  } else if (kind == "message") {
    auto message = boost::dynamic_pointer_cast<fh::MessageScreen>(app.top());
    if (game && game->has_mark("win") && !won_) {
      won_ = true;
      keep_(app, "win_message");
    }
    click_(app, shown(&message->ok_button()) ? message->ok_button() : message->yes_button());
  } else if (kind == "high_scores") {
    keep_(app, "high_scores");
    click_(app, boost::dynamic_pointer_cast<fh::HighScoresScreen>(app.top())->ok_button());
  } else if (kind.rfind("tutorial_", 0) == 0) {
    tutorial_(app);
  } else if (kind == "level_up") {
    auto screen = boost::dynamic_pointer_cast<fh::LevelUpScreen>(app.top());
    click_(app, screen->level_up_control().level_up_button());
  } else if (kind == "continue_day") {
    // The day is over: back to the town, to talk and shop before the next one.
    if (fh::Game* game = game_()) {
      ++ledger_.days;
      ledger_.diary.push_back("day " + std::to_string(game->day()) + " " + last_location_ + ": money " +
                              std::to_string(game->money()) + ", water " + std::to_string(water_held_()) + ", level " +
                              std::to_string(game->level()) + "; " +
                              quest_signature_());
    }
    click_(app, boost::dynamic_pointer_cast<fh::ContinueDayScreen>(app.top())->cancel_button());
  } else if (kind == "game_menu") {
    auto menu = boost::dynamic_pointer_cast<fh::GameMenuScreen>(app.top());
    if (leaving_) {
      click_(app, menu->exit_button());
    } else {
      key_(app, pw::scancode::Escape);
    }
  } else if (kind == "pause") {
    key_(app, pw::scancode::Space);
  } else {
    fault_(app, "no step for " + kind);
    key_(app, pw::scancode::Escape);
  }
}

// Holders with something to say are talked to until a talk changes nothing; then the player
// travels to the newest town, or opens the shop.
void WholeGamePlayer::town_(ScriptedApp& app) {
  fh::Game* game = game_();
  auto town = boost::dynamic_pointer_cast<fh::TownScreen>(app.top());
  if (!game || !town) return;
  if (!talked_holder_.empty()) {
    if (quest_signature_() == signature_before_talk_) idle_holders_.insert(talked_holder_);
    talked_holder_.clear();
  }
  if (leaving_ || goal_(*game)) {
    goal_met_ = true;
    leaving_ = true;
    key_(app, pw::scancode::Escape);
    return;
  }
  fh::QuestManager& quests = town->town()->quest_manager();
  auto talk = [&](const std::string& holder, const quern::loom::Control& control) {
    fh::QuestManager::SubQuestSet offered;
    if (idle_holders_.count(holder) || !quests.available_quests(holder, offered)) return false;
    keep_(app, "town_" + game->location() + "_" + holder);
    talked_holder_ = holder;
    signature_before_talk_ = quest_signature_();
    ++ledger_.talks;
    click_(app, control);
    wait_ = kWholeGameSettle;
    return true;
  };
  if (town->large_holder() && town->large_holder()->fully_shown() &&
      talk(town->large_holder()->holder_name(), *town->large_holder()))
    return;
  for (const auto& holder : town->holders())
    if (holder->is_visible() && holder->alpha() > 0.5f && talk(holder->holder_name(), *holder)) return;
  if (newest_location_() != game->location()) {
    keep_(app, "town_leaving_" + game->location());
    click_(app, town->to_global_map_button());
    return;
  }
  keep_(app, "town_" + game->location());
  click_(app, town->shop_button());
  wait_ = kWholeGameSettle;
}

std::string WholeGamePlayer::quest_signature_() const {
  std::string text;
  fh::Game* game = game_();
  if (!game) return text;
  for (const auto& town : game->towns())
    for (const auto& named : town.second->quest_manager().quest_map())
      text += named.first + ":" + std::to_string(named.second->status()) + ";";
  text += std::to_string(game->money());
  return text;
}

// The deepest page's first button (the first answer on offer, or OK), else the next phrase.
void WholeGamePlayer::quest_(ScriptedApp& app) {
  auto quest = boost::dynamic_pointer_cast<fh::QuestDialogScreen>(app.top());
  fh::QuestDialogScreen::DialogPage* page = &quest->root_page();
  while (page->child()) page = page->child();
  if (on_top_ > 40 * kWholeGameActionGap) {
    fault_(app, "a dialog of " + std::string(game_() ? game_()->location() : "") + " that does not end");
    return;
  }
  // Each town's first question with a choice, as the player reads its answers.
  const std::string question = "quest_question_" + std::string(game_() ? game_()->location() : "");
  if (page->buttons().size() > 1 && !frames_.count(question)) keep_(app, question);
  for (const auto& button : page->buttons())
    if (shown(button.get())) {
      const Point at = centre_of(*button);
      whole_game_trace(app.updates, "answer at " + std::to_string(at.x) + "," + std::to_string(at.y));
      click_(app, *button);
      return;
    }
  if (shown(&page->next_button())) {
    whole_game_trace(app.updates, "next phrase");
    click_(app, page->next_button());
    return;
  }
  fault_(app, "a question of " + std::string(game_() ? game_()->location() : "") + " without an answer");
  key_(app, pw::scancode::Escape);
}

void WholeGamePlayer::refresh_wanted_() {
  fh::Game* game = game_();
  const auto town = game->towns().find(game->location());
  if (town != game->towns().end()) wanted_now_ = wanted_(town->second->quest_manager());
}

// The items the town's open questions ask for, and the money a quest wants held.
WholeGamePlayer::Wanted WholeGamePlayer::wanted_(fh::QuestManager& quests) {
  test_support::QuestWants wants = test_support::quest_wants(quests);
  saving_ = wants.money;
  return std::move(wants.items);
}

int WholeGamePlayer::water_held_() const {
  const fh::Water water;
  return game_()->inventory_manager(water).count(water);
}

int WholeGamePlayer::products_held_() const {
  fh::Game* game = game_();
  if (!game->current_farm()) return 0;
  const fh::InventoryManager& products = game->current_farm()->inventory_manager();
  const auto group = products.groups().find("product");
  return group == products.groups().end() ? 0 : group->second.total_count();
}

// A wanted product is kept up to the count asked for, while the boxes can hold that many.
int WholeGamePlayer::kept_(const std::string& product, fh::Farm& farm) const {
  const auto keep = wanted_now_.find(product);
  return keep == wanted_now_.end() || keep->second > farm.product_capacity() ? 0 : keep->second;
}

// Products beyond what the quests ask for.
int WholeGamePlayer::spare_products_() const {
  fh::Game* game = game_();
  if (!game->current_farm()) return 0;
  fh::Farm& farm = *game->current_farm();
  const auto group = farm.inventory_manager().groups().find("product");
  if (group == farm.inventory_manager().groups().end()) return 0;
  int spare = 0;
  for (const auto& named : group->second.items) {
    int held = 0;
    for (const fh::InventoryItemPtr& item : named.second) held += !item->is_removed();
    spare += std::max(0, held - kept_(named.first, farm));
  }
  return spare;
}

// The kind, or one it grows into, gives a flower an open quest asks for.
bool WholeGamePlayer::gives_wanted_(const std::string& kind) const {
  for (std::string step = kind; !step.empty();) {
    fh::Vegetation stage;
    stage.set_type(step);
    for (const auto& node : stage.products().nodes())
      for (const auto& available : node->available_products)
        if (wanted_now_.count(available->product)) return true;
    for (const auto& available : stage.products().default_products())
      if (wanted_now_.count(available->product)) return true;
    step = stage.upgrade_to_vegetation() == step ? "" : stage.upgrade_to_vegetation();
  }
  return false;
}

// What the shop asks for a plant of the kind, the buying skill counted.
int WholeGamePlayer::plant_price_(const std::string& kind) const {
  fh::Vegetation probe;
  probe.set_type(kind);
  return fh::buy_price(probe.price(), *game_());
}

// The kind to plant: one whose flowers (or its upgrades') a quest asks for, else the dearest the
// money allows.
std::string WholeGamePlayer::plant_kind_(fh::Farm& farm) {
  fh::Game& game = *game_();
  std::string best;
  int best_price = -1;
  bool best_wanted = false;
  for (const std::string& kind : farm.buy_vegetation_set()) {
    const int price = plant_price_(kind);
    if (price > game.money()) continue;
    const bool wanted = gives_wanted_(kind);
    if (wanted > best_wanted || (wanted == best_wanted && price > best_price)) {
      best = kind;
      best_price = price;
      best_wanted = wanted;
    }
  }
  return best;
}

// One shop action per call, the cheapest needs first: sell what the quests do not want, water,
// a plant on every free bed, then boxes, barrels, the well and beds while the money allows; then
// the day.
void WholeGamePlayer::shop_(ScriptedApp& app) {
  auto shop = boost::dynamic_pointer_cast<fh::ShopScreenFarm>(app.top());
  fh::Game* game = game_();
  if (!shop || !game || !game->current_farm()) return;
  if (leaving_ || goal_(*game)) {
    goal_met_ = true;
    leaving_ = true;
    click_(app, shop->to_town_button());
    return;
  }
  fh::Farm& farm = *game->current_farm();
  refresh_wanted_();
  if (shop_popup_(app, *shop)) return;
  fh::ShopControl& control = *shop->shop_control();
  fh::RidgesShopItem* ridges = control.ridges_item();
  fh::WaterStorageShopItem* water = nullptr;
  fh::ProductStorageShopItem* boxes = nullptr;
  fh::WellShopItem* well = nullptr;
  for (const auto& item : control.items()) {
    if (auto* w = dynamic_cast<fh::WaterStorageShopItem*>(item.get())) water = w;
    if (auto* b = dynamic_cast<fh::ProductStorageShopItem*>(item.get())) boxes = b;
    if (auto* w = dynamic_cast<fh::WellShopItem*>(item.get())) well = w;
  }
  auto press = [&](fh::ShopButtonSet* set, const std::string& stop) {
    if (!set || !set->button() || !set->button()->is_visible()) return false;
    keep_(app, stop + "_" + farm.name());
    const Point at = set->button_centre();
    click_(app, at.x, at.y);
    wait_ = kWholeGameSettle / 2;
    ++ledger_.purchases;
    return true;
  };
  // The vegetation chooser is open over a free bed: the kind wanted.
  if (ridges && ridges->is_balloon_open()) {
    const std::string kind = plant_kind_(farm);
    const auto origin = ridges->vegetation_chooser()->absolute_position();
    for (const auto& entry : ridges->vegetation_chooser()->entries())
      if (entry.vegetation->name() == kind || kind.empty()) {
        keep_(app, "shop_chooser_" + farm.name());
        // The picture stands centred over a wider label.
        const int label_width = entry.label ? entry.label->dimensions().width : 0;
        const int left = entry.picture_width < label_width ? entry.x + (label_width - entry.picture_width) / 2 : entry.x;
        click_(app, origin.x + left + entry.picture_width / 2, origin.y + entry.y + entry.picture_height / 2);
        ++ledger_.purchases;
        wait_ = kWholeGameSettle / 2;
        return;
      }
  }
  if (!sold_this_visit_ && boxes && spare_products_() > 0) {
    sold_this_visit_ = true;
    if (press(boxes->sell_products_set(), "shop_sell")) {
      --ledger_.purchases;
      return;
    }
  }
  const bool has_well = farm.well_control() != nullptr;
  const int water_price = std::max(1, fh::buy_price(fh::Water().price(), *game));
  if (!has_well && !water_dialog_done_ && water && water_held_() < farm.water_capacity() &&
      game->money() >= water_price) {
    water_dialog_done_ = true;
    if (press(water->water_box(), "shop_water")) return;
  }
  // Every bed taken and a quest wants flowers that none of the plants gives: a plant that gives
  // nothing wanted is sold (its sign, else a click on its bed opens the same dialog) to make room.
  if (ridges && game->has_mark("shop_vegetation") && !wanted_now_.empty()) {
    bool free_bed = false, wanted_grows = false;
    for (const auto& node : ridges->nodes())
      if (node->installed()) {
        const fh::Vegetation* vegetation = node->ridge()->vegetation().get();
        free_bed |= !vegetation;
        wanted_grows |= vegetation && gives_wanted_(vegetation->name());
      }
    std::string wanted_kind;
    int wanted_price = 0;
    for (const std::string& kind : farm.buy_vegetation_set())
      if (gives_wanted_(kind)) {
        const int price = plant_price_(kind);
        if (wanted_kind.empty() || price < wanted_price) {
          wanted_kind = kind;
          wanted_price = price;
        }
      }
    if (!free_bed && !wanted_kind.empty())
      for (const auto& node : ridges->nodes()) {
        const fh::Vegetation* vegetation = node->installed() ? node->ridge()->vegetation().get() : nullptr;
        if (!vegetation || gives_wanted_(vegetation->name())) continue;
        // Only while the wanted kind is then affordable, and only the first plant once one grows.
        if (game->money() + node->price() < wanted_price + (has_well ? 0 : 3 * water_price)) break;
        if (wanted_grows && sold_plant_this_visit_) break;
        sold_plant_this_visit_ = true;
        keep_(app, "shop_sell_plant_" + farm.name());
        fh::ShopButtonSet& sign = ridges->sell_set();
        if (ridges->sell_ridge() == node->ridge() && sign.button() && sign.button()->is_visible()) {
          const Point at = sign.button_centre();
          click_(app, at.x, at.y);
        } else {
          click_(app, node->position().x, node->position().y);
        }
        ++ledger_.sales;
        wait_ = kWholeGameSettle / 2;
        return;
      }
  }
  if (ridges && game->has_mark("shop_vegetation") && !plant_kind_(farm).empty())
    for (const auto& node : ridges->nodes())
      if (node->installed() && !node->ridge()->vegetation()) {
        const int needed = plant_price_(plant_kind_(farm)) + (has_well ? 0 : 3 * water_price);
        if (farm.planted_ridge_count() > 0 && game->money() < needed) break;
        click_(app, node->position().x, node->position().y);
        wait_ = kWholeGameSettle / 2;
        return;
      }
  const int reserve = 3 * water_price + (game->money() >= saving_ ? saving_ : 0);
  auto affordable = [&](int price) { return price > 0 && game->money() - price >= reserve; };
  fh::ProductStorage& storage = farm.product_storage();
  if (boxes && game->has_mark("shop_box") && storage.can_add_box() &&
      affordable(fh::buy_price(storage.next_box_price(), *game)) && (storage_filled_ || storage.box_count() < 2)) {
    storage_filled_ = false;
    if (press(boxes->buy_box_set(), "shop_box")) return;
  }
  fh::WaterStorage& barrels = farm.water_storage();
  if (water && game->has_mark("shop_barrel") && barrels.can_add_barrel() && !has_well && water_short_ &&
      affordable(fh::buy_price(barrels.next_barrel_price(), *game))) {
    water_short_ = false;
    if (press(water->barrel_box(), "shop_barrel")) return;
  }
  if (well && !has_well && game->has_mark("shop_well") && game->money() >= well->price() &&
      press(well->buy_box(), "shop_well"))
    return;
  // A bed more only while the water lasts for every plant: about two waterings a day each.
  const bool water_for_more = has_well || farm.water_capacity() >= 2 * (farm.installed_ridge_count() + 1);
  if (ridges && game->has_mark("shop_ridges") && water_for_more)
    for (const auto& node : ridges->nodes())
      if (!node->installed() && affordable(node->price() + 40)) {
        keep_(app, "shop_ridge_" + farm.name());
        click_(app, node->position().x, node->position().y);
        ++ledger_.purchases;
        wait_ = kWholeGameSettle / 2;
        return;
      }
  keep_(app, "shop_" + farm.name());
  click_(app, shop->start_day_button());
  wait_ = kWholeGameSettle;
}

// The shop's purchase dialog, open over the shop: water up to the barrels' room, any other item
// bought as it is offered.
bool WholeGamePlayer::shop_popup_(ScriptedApp& app, fh::ShopScreenFarm& shop) {
  // The shop's own dialog, or the beds' (a new bed, a plant sold).
  const fh::RidgesShopItem* ridges = shop.shop_control()->ridges_item();
  const fh::PurchasePopup& popup = ridges && ridges->popup().is_open() ? ridges->popup() : shop.shop_control()->popup();
  if (!popup.is_open() || !popup.backdrop()) return false;
  const auto content = popup.backdrop()->content();
  if (auto* water = dynamic_cast<fh::BuyWaterControl*>(content.get())) {
    if (shown(&water->buy_all_button())) {
      click_(app, water->buy_all_button());
      ++ledger_.purchases;
    } else {
      click_(app, water->exit_button());
    }
    return true;
  }
  if (auto* sale = dynamic_cast<fh::SellShopVegetation*>(content.get())) {
    click_(app, shown(&sale->sell_button()) ? sale->sell_button() : sale->cancel_button());
    return true;
  }
  if (auto* dialog = dynamic_cast<fh::BuyShopItemControl*>(content.get())) {
    if (shown(&dialog->buy_button())) {
      click_(app, dialog->buy_button());
    } else {
      click_(app, dialog->cancel_button());
    }
    return true;
  }
  fault_(app, "an unknown purchase dialog");
  return false;
}

// A loose flower is dragged onto an order's slot while spare flowers complete the order (or the
// guide asks for that slot); spare products are then sold with their slots' sell buttons; then
// back to the shop.
void WholeGamePlayer::bouquets_(ScriptedApp& app) {
  auto screen = boost::dynamic_pointer_cast<fh::BouquetsScreen>(app.top());
  fh::Farm& farm = *game_()->current_farm();
  std::list<fh::BouquetItemPtr>& loose = screen->area()->loose_items();
  for (int b = 0; b < farm.bouquet_count(); ++b) {
    if (screen->tutorial_bouquet() >= 0 && b != screen->tutorial_bouquet()) continue;
    fh::Bouquet& bouquet = farm.bouquet(b);
    // The loose flowers that would fill the empty slots, one each.
    std::vector<const fh::BouquetItem*> used;
    int missing = 0, first_slot = -1;
    const fh::BouquetItem* first_flower = nullptr;
    for (int slot = 0; slot < bouquet.size(); ++slot) {
      if (bouquet.placed_item(slot)) continue;
      const fh::BouquetItem* found = nullptr;
      for (const fh::BouquetItemPtr& flower : loose)
        if (flower->same_kind(*bouquet.slot_item(slot)) &&
            std::find(used.begin(), used.end(), flower.get()) == used.end()) {
          found = flower.get();
          break;
        }
      if (!found) {
        ++missing;
        continue;
      }
      used.push_back(found);
      if (first_slot < 0 && (screen->tutorial_slot() < 0 || slot == screen->tutorial_slot())) {
        first_slot = slot;
        first_flower = found;
      }
    }
    if (!first_flower || (missing > 0 && screen->tutorial_bouquet() < 0)) continue;
    keep_(app, "bouquets_filling_" + farm.name());
    const Point to = bouquet.slot_position(first_slot);
    app.drag(first_flower->position().x, first_flower->position().y, to.x, to.y);
    ++ledger_.clicks;
    return;
  }
  for (const auto& slot : screen->sell_control().slots()) {
    if (!slot || slot->goods().empty() || !shown(&slot->sell_button())) continue;
    const std::string name = slot->goods().front()->name();
    const int kept = kept_(name, farm);
    const int held = static_cast<int>(slot->goods().size());
    if (held <= kept) continue;
    keep_(app, "bouquets_" + farm.name());
    if (kept == 0 && shown(&slot->sell_all_button())) {
      click_(app, slot->sell_all_button());
      ledger_.sales += held;
    } else {
      click_(app, slot->sell_button());
      ++ledger_.sales;
    }
    return;
  }
  click_(app, screen->exit_button());
}

// A balloon with a close button is closed with it; the water and flower balloons are closed by
// doing what they ask.
void WholeGamePlayer::tutorial_(ScriptedApp& app) {
  auto tutorial = boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top());
  keep_(app, "tutorial_" + tutorial->topic());
  fh::Game* game = game_();
  // The water balloon's plant is the one it asks for, and the balloon acts on it only once it
  // takes clicks: a press before then waters the plant through the field and leaves the balloon.
  const fh::Vegetation* asked = game ? game->tutorial_vegetation() : nullptr;
  if (tutorial->topic() == "water" && asked && asked->needs_water() && asked->ridge() && water_held_() > 0) {
    if (tutorial->skip_timer() < 0.0f) click_(app, asked->ridge()->position()->x, asked->ridge()->position()->y);
    return;
  }
  if (game && game->current_farm() && (tutorial->topic() == "water" || tutorial->topic() == "flower")) {
    if (day_click_(app, *game->current_farm(), tutorial->topic())) return;
  }
  if (tutorial->balloon() && tutorial->balloon()->content()) {
    const quern::loom::Control& content = *tutorial->balloon()->content();
    const auto at = content.absolute_position();
    const auto size = content.dimensions();
    if (on_top_ < 2 * kWholeGameSettle) {
      click_(app, at.x + size.width / 2, at.y + size.height - 10);
      return;
    }
  }
  fault_(app, "a balloon that no click closed: " + tutorial->topic());
  tutorial->request_close();
}

void WholeGamePlayer::day_(ScriptedApp& app) {
  fh::Game* game = game_();
  if (!game || !game->current_farm()) return;
  fh::Farm& farm = *game->current_farm();
  if (on_top_ == kWholeGameSettle) keep_(app, "day_" + farm.name());
  if (on_top_ < 10 || on_top_ % kWholeGameDayGap != 0) return;
  app.look();
  const bool room = products_held_() < farm.product_capacity();
  storage_filled_ |= !room;
  water_short_ |= water_held_() == 0 && farm.has_hungry_vegetation();
  if (day_click_(app, farm)) {
    ++ledger_.field_clicks;
    return;
  }
  // The day's work is done: the boxes are full and nothing on the field needs the player.
  if (!room && farm.bugs().empty() && farm.dropped_items().empty() && !farm.is_day_over()) {
    ++ledger_.days_ended_early;
    key_(app, pw::scancode::letter('f'));
    on_top_ = 10 - kWholeGameDayGap;
  }
}

// One click where it matters most: a bug, a thirsty plant, something lying on the field, a
// falling product, a ripe product, the full pail.
bool WholeGamePlayer::day_click_(ScriptedApp& app, fh::Farm& farm, const std::string& only) {
  const bool all = only.empty();
  for (const auto& bug : farm.bugs()) {
    if (!all) break;
    Point at;
    const Point centre(int(bug->position().x), int(bug->position().y));
    if (bug->life() > 0.0f && find_farm_cursor(farm, centre, 40, kWholeGameAttackCursor, at)) {
      click_(app, at.x, at.y);
      return true;
    }
  }
  const bool room = products_held_() < farm.product_capacity();
  const int water = water_held_();
  const bool plenty = water >= farm.water_capacity() - 1 || only == "water";
  if (water > 0 && (all || only == "water"))
    for (const auto& ridge : farm.ridges()) {
      const fh::Vegetation* vegetation = ridge->vegetation().get();
      if (vegetation && vegetation->needs_water() && (plenty || vegetation->hunger_time_left() < kWholeGameWaterLate)) {
        click_(app, ridge->position()->x, ridge->position()->y);
        return true;
      }
    }
  if (!farm.dropped_items().empty() && all) {
    const Point at = farm.dropped_items().begin()->second->position();
    click_(app, at.x, at.y);
    return true;
  }
  for (fh::FlyingProduct& flying : farm.flying_products())
    if (all && (room || (flying.product() && !flying.product()->bonuses().empty()))) {
      click_(app, int(flying.position().x + 0.5f), int(flying.position().y + 0.5f));
      return true;
    }
  // A ripe product is clicked at its middle, where a player aims.
  for (const auto& ridge : farm.ridges()) {
    fh::Vegetation* vegetation = ridge->vegetation().get();
    if (!vegetation || !room || !(all || only == "flower")) continue;
    const fh::ProductOnVegetation& products = vegetation->products();
    for (size_t i = 0; i < products.nodes().size() && i < products.slots().size(); ++i) {
      const boost::shared_ptr<fh::Product>& product = products.slots()[i];
      if (!product || products.growth(product.get()) < 1.0f) continue;
      const Point at(ridge->position()->x + vegetation->image_offset().x + products.nodes()[i]->offset.x,
                     ridge->position()->y + vegetation->image_offset().y + products.nodes()[i]->offset.y);
      if (farm.cursor_kind(at) != fh::Vegetation::kGatherCursor) continue;
      click_(app, at.x, at.y);
      return true;
    }
  }
  if (auto* well = all ? dynamic_cast<fh::GameWellControl*>(farm.well_control()) : nullptr) {
    const int available = well->water_available();
    if (available > 0 && (available == well->water_capacity() || water == 0) && farm.water_capacity() > water) {
      const Point at = centre_of(*well);
      click_(app, at.x, at.y);
      return true;
    }
  }
  return false;
}

}  // namespace game_main_test
