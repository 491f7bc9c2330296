/*
 * Turns farm events into short-lived feedback on screen, bars over bugs and plants and rising
 * texts, and pays the experience for harvests and pours. Event handlers create or refresh records
 * in maps keyed by object address, on_tick ages and removes them, and draw paints what is left.
 * Each bar record carries a watcher of its bug or plant, which has to be asked before the key is
 * followed, because the address can outlive the object. The appearance of a product or a plant's
 * hunger opens a one-second window, and a harvest or pour inside it earns multiplied points and
 * extends a combo.
 */
#include "game/farm/hint_layer.h"

#include <boost/make_shared.hpp>

#include "framework/media/color.h"
#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/shell/loom_app_base.h"
#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/heart_progress.h"
#include "game/progress/registrations.h"
#include "game/progress/user.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/utils.h"

namespace quern::fern_hollow {

namespace {

// Plain point gains use this font; the one below serves bonuses, warnings and the quest item
// count.
constexpr char kPointsFont[] = "root/float_points/font";
constexpr char kBonusFont[] = "root/bonus_events_white/font";
// The warnings' shortest interval, and the wait before the first one.
constexpr uint64_t kWarningMs = 3000;
// A pour with this much or less left of the old countdown was economical.
constexpr float kEconomicalSeconds = 3.0f;

// The cast cuts toward zero, so adding a half rounds non-negative values to the nearest whole:
// 12.4 gives 12 and 12.5 gives 13.
int round_(float value) { return static_cast<int>(value + 0.5f); }

math::Point2<int> rounded_(const math::Point2<float>& p) { return {round_(p.x), round_(p.y)}; }

std::wstring points_text_(int points) { return L"+" + std::to_wstring(points); }

// Needs a plant that sits on a ridge: unlike farm_of_, it follows ridge() without a null check.
const math::Point2<int>& ridge_position_(Vegetation* vegetation) { return *vegetation->ridge()->position(); }

// Null for a plant without a ridge; game_of_ passes that null on, so callers test the result
// before paying points.
Farm* farm_of_(Vegetation* vegetation) { return vegetation->ridge() ? vegetation->ridge()->farm() : nullptr; }

Game* game_of_(Vegetation* vegetation) {
  Farm* farm = farm_of_(vegetation);
  return farm ? farm->game() : nullptr;
}

VitalityWatcher watch_(Vegetation* vegetation) { return VitalityWatcher(static_cast<VisualObject*>(vegetation)); }

// Runs the record's hold, then its fade; false once it has faded out.
template <class Record>
bool hold_and_fade_(Record& record, float seconds) {
  // The fade starts on the tick after the hold has run out. At two units per second a fade of 1.0
  // lasts half a second, so a record refreshed to hold 1 and fade 1 stays for about a second and a
  // half.
  if (record.hold > 0.0f) {
    record.hold -= seconds;
    return true;
  }
  record.fade -= 2.0f * seconds;
  // A bug that dies without having been hit has a record with no bar.
  if (record.bar) record.bar->set_fade(record.fade);
  return record.fade > 0.0f;
}

}  // namespace

std::optional<BugReading> read_bug(Bug* bug) {
  // A null bug gives an empty reading, on which the handlers leave without touching any record.
  if (!bug) return std::nullopt;
  return BugReading{bug->position(), bug->life(), bug->full_life(), bug->exp(), bug->farm(),
                    VitalityWatcher(static_cast<VisualObject*>(bug))};
}

BugReader& bug_reader() {
  // Built on first use and shared by on_bug_hit, on_bug_die and on_tick. read_bug is installed
  // inside the static's initialiser, so no caller gets the reader without it.
  static BugReader reader = [] {
    BugReader made;
    made.install(read_bug);
    return made;
  }();
  return reader;
}

HintLayer::HintLayer(quern::loom::Control* parent) : quern::loom::Control(parent, std::string(), std::string()) {
  set_position({0, 0});
  // The size is taken from the parent once, here; without a parent the dimensions are left alone.
  if (parent) set_dimensions(parent->dimensions());
  impl_ = std::make_unique<Impl>();
}

HintLayer::~HintLayer() = default;

void HintLayer::show_hunger_bar(Vegetation* vegetation) { impl_->show_hunger_bar(vegetation); }

void HintLayer::on_draw(Loom::Graphics* g) { impl_->draw(g); }

HintLayer::Impl::Impl() = default;
HintLayer::Impl::~Impl() = default;

// Grades what is left of the one-second window. With 0.6 left the points are multiplied by 4, with
// exactly 0.5 by 3, and with 0.25 or less by 2. The level is a suffix of the text key, empty for
// the lowest grade.
HintLayer::Impl::Bonus HintLayer::Impl::bonus_for_(float seconds_left) {
  if (seconds_left > 0.5f) return {"_best", 4};
  if (seconds_left > 0.25f) return {"_good", 3};
  return {"", 2};
}

// The key is the prefix plus the level: "fast_gather" with 0.6 left reads
// "root/bonus_events/@fast_gather_best". A combo of 3 appends " x3" and a combo of 1 appends
// nothing. The combo changes only the wording, not the points.
std::wstring HintLayer::Impl::bonus_word_(const std::string& prefix, float seconds_left, int combo) {
  std::wstring word = quern::loom::skin().text("root/bonus_events/@" + prefix + bonus_for_(seconds_left).level);
  if (combo > 1) word += L" x" + std::to_wstring(combo);
  return word;
}

quern::loom::StringSpot& HintLayer::Impl::add_hint_(const std::string& font, const Loom::Color& color,
                                                     const std::wstring& text) {
  auto spot = std::make_shared<quern::loom::StringSpot>();
  spot->set_font(quern::loom::skin().font(font));
  spot->set_color(color);
  spot->set_text(text);
  // Measured only after font and text are set, since the size comes from both. Centring and the
  // screen-edge check in on_tick rely on it.
  spot->set_dimensions(spot->text_size());
  hints_.push_back({spot, 1.0f, 0.0f});
  // The reference points at the spot that the list entry shares, not at the entry itself, so
  // adding another hint does not disturb it. It lasts until the hint is erased, so callers use it
  // at once to place the text.
  return *spot;
}

quern::loom::StringSpot& HintLayer::Impl::add_centred_hint_(const std::string& font, const Loom::Color& color,
                                                             const std::wstring& text,
                                                             const math::Point2<int>& centre) {
  quern::loom::StringSpot& spot = add_hint_(font, color, text);
  const math::Dimensions2<int> size = spot.dimensions();
  spot.set_position({centre.x - size.width / 2, centre.y - size.height / 2});
  return spot;
}

// Places two centred lines around the anchor: the word starts one and a half font heights above
// it, the points 10 pixels above it. With a font 20 high and y at 200 they start at 170 and 190.
// It pays nothing; the callers add the experience.
void HintLayer::Impl::show_bonus_at_(const math::Point2<int>& at, const std::wstring& word, int points) {
  std::shared_ptr<Loom::Font> font = quern::loom::skin().font(kBonusFont);
  quern::loom::StringSpot& bonus = add_hint_(kBonusFont, kHintWhite, word);
  bonus.set_position({round_(static_cast<float>(at.x) - static_cast<float>(font->StringWidth(word)) / 2.0f),
                      round_(static_cast<float>(at.y) - 1.5f * static_cast<float>(font->GetHeight()))});
  const std::wstring text = points_text_(points);
  quern::loom::StringSpot& spot = add_hint_(kBonusFont, kHintWhite, text);
  spot.set_position({at.x - font->StringWidth(text) / 2, at.y - 10});
}

void HintLayer::Impl::show_bonus_at_vegetation_(Vegetation* vegetation, const std::wstring& word, int points) {
  show_bonus_at_(ridge_position_(vegetation), word, points);
  if (Game* game = game_of_(vegetation)) game->add_exp(points);
}

// The address serves only as a key and is not followed later. A repeated appearance of the same
// product starts the second afresh.
void HintLayer::Impl::on_product_appear(Vegetation*, Product* product) { gather_windows_[product] = 1.0f; }

void HintLayer::Impl::on_product_harvest(Vegetation* vegetation, Product* product) {
  const int exp = product->exp();
  const math::Point2<int> at = product->position();
  Game* game = game_of_(vegetation);
  auto window = gather_windows_.find(product);
  // No window means that its second ran out in on_tick or that none was opened, so the harvest
  // earns the plain points.
  if (window == gather_windows_.end()) {
    std::shared_ptr<Loom::Font> font = quern::loom::skin().font(kPointsFont);
    const std::wstring text = points_text_(exp);
    quern::loom::StringSpot& spot = add_hint_(kPointsFont, kHintWhite, text);
    spot.set_position({at.x - font->StringWidth(text) / 2, at.y - font->GetHeight() / 2});
    if (game) game->add_exp(exp);
    return;
  }
  // The remaining time is copied first because erasing invalidates the iterator. With the window
  // gone, the same appearance cannot earn the fast bonus twice.
  const float left = window->second;
  gather_windows_.erase(window);
  const std::wstring word = bonus_word_("fast_gather", left, gather_combo_);
  ++gather_combo_;
  // For example, a product worth 5 taken with 0.6 of the second left pays 20.
  const int points = exp * bonus_for_(left).multiplier;
  show_bonus_at_(at, word, points);
  if (game) game->add_exp(points);
}

void HintLayer::Impl::on_hunger_timer_started(Vegetation* vegetation, bool poured_by_player) {
  Farm* farm = farm_of_(vegetation);
  // This also guards ridge_position_ below: a plant that has a farm has a ridge.
  if (!farm) return;
  const int exp = vegetation->exp_for_pour();
  const math::Point2<int>& at = ridge_position_(vegetation);
  const math::Point2<int> target = at;
  auto bar = hunger_bars_.find(vegetation);
  if (bar != hunger_bars_.end() && bar->second.watcher.alive()) {
    HungerBar& record = bar->second;
    // The value is the old countdown as on_tick last stored it, so it has to be read before the
    // new time overwrites it below. A pour with 2.5 seconds left earns double points, one with 4
    // left does not.
    const bool economical = record.value <= kEconomicalSeconds;
    if (economical) {
      show_bonus_at_vegetation_(vegetation, quern::loom::skin().text("root/bonus_events/@econom_pour"), 2 * exp);
      farm->water_effect(target);
    }
    record.value = vegetation->hunger_time_left();
    // Once the plant needs no more water, the bar stops following the countdown and on_tick fades
    // it out.
    if (!vegetation->needs_water()) record.finished = true;
    // One pour is rewarded once: the economical bonus takes the place of the plain or fast points
    // below.
    if (economical) return;
  }
  // No pour rewards in the first second of a day.
  if (!(farm->time_left() < farm->day_length() - 1.0f)) return;
  auto window = pour_windows_.find(vegetation);
  if (window == pour_windows_.end()) {
    add_centred_hint_(kPointsFont, kHintWhite, points_text_(exp), at);
    // The player's hand decides only about the splash; the experience is paid for any pour that
    // gets here.
    if (poured_by_player) farm->water_effect(target);
    if (Game* game = farm->game()) game->add_exp(exp);
    return;
  }
  const float left = window->second;
  pour_windows_.erase(window);
  const std::wstring word = bonus_word_("fast_pour", left, pour_combo_);
  ++pour_combo_;
  if (poured_by_player) farm->water_effect(target);
  // With 3 points for the pour and 0.3 of the second left, the multiplier is 3 and the pour pays
  // 9.
  show_bonus_at_vegetation_(vegetation, word, exp * bonus_for_(left).multiplier);
}

void HintLayer::Impl::on_bug_hit(Bug* bug, float) {
  const std::optional<BugReading> reading = bug_reader().make(bug);
  if (!reading) return;
  auto found = bug_bars_.find(bug);
  // A record left by a bug that went belongs to no one: a bug made at its address starts anew.
  if (found != bug_bars_.end() && !found->second.watcher.alive()) {
    bug_bars_.erase(found);
    found = bug_bars_.end();
  }
  if (found == bug_bars_.end()) {
    BugBar record;
    record.watcher = reading->watcher;
    quern::loom::LoomPropertyHolder progresses("root/progresses", quern::loom::kLangPropertyManagerId);
    const int strong_heart = progresses.property("strong_heart", 10, nullptr);
    // The bar's look depends on the bug's full life, not on what is left of it. With a threshold
    // of 10, a bug of 9 gets the ordinary bar and one of 10 the strong one.
    const char* kind = static_cast<float>(strong_heart) > reading->max_life ? "root/progresses/attack_bug"
                                                                            : "root/progresses/attack_bug_strong";
    record.bar = std::make_shared<HeartProgress>(kind);
    record.bar->set_max_value(reading->max_life);
    found = bug_bars_.emplace(bug, std::move(record)).first;
  }
  BugBar& record = found->second;
  // Only the record is moved here; the bar itself is placed by on_tick, which follows the bug as
  // it walks.
  record.position = rounded_(reading->position);
  record.life = reading->life;
  record.dead = false;
  record.hold = 1.0f;
  record.fade = 1.0f;
  record.bar->set_value(record.life);
}

void HintLayer::Impl::on_bug_die(Bug* bug) {
  const std::optional<BugReading> reading = bug_reader().make(bug);
  if (!reading) return;
  // A bug killed while no ridge is planted also brings one unit of money.
  if (reading->farm && reading->farm->planted_ridge_count() == 0)
    if (Game* game = reading->farm->game()) game->add_money(1);
  auto found = bug_bars_.find(bug);
  if (found != bug_bars_.end() && !found->second.watcher.alive()) bug_bars_.erase(found);
  // Creates a record without a bar if the bug was never hit, which is why bug bars are tested for
  // null before use. The dead mark keeps on_tick from reading the bug again and makes the next
  // draw drop the record.
  BugBar& record = bug_bars_[bug];
  record.watcher = reading->watcher;
  record.dead = true;
  add_centred_hint_(kPointsFont, kHintWhite, points_text_(reading->exp), rounded_(reading->position));
}

void HintLayer::Impl::on_vegetation_damaged(Vegetation* vegetation, float) {
  auto found = damage_bars_.find(vegetation);
  // A record whose plant is gone must not be reused: a new plant at the same address would inherit
  // the old scale.
  if (found != damage_bars_.end() && !found->second.watcher.alive()) {
    damage_bars_.erase(found);
    found = damage_bars_.end();
  }
  if (found == damage_bars_.end()) {
    DamageBar record;
    record.watcher = watch_(vegetation);
    record.bar = std::make_shared<HeartProgress>("root/progresses/attack_vegetation");
    // The scale is the plant's full life when the bar is made; later hits change only the value.
    record.bar->set_max_value(vegetation->life());
    found = damage_bars_.emplace(vegetation, std::move(record)).first;
  }
  DamageBar& record = found->second;
  record.position = ridge_position_(vegetation);
  record.life = vegetation->current_life();
  record.hold = 1.0f;
  record.fade = 1.0f;
  record.bar->set_position(record.position.x, record.position.y);
  record.bar->set_value(record.life);
}

void HintLayer::Impl::show_hunger_bar(Vegetation* vegetation) {
  auto found = hunger_bars_.find(vegetation);
  if (found != hunger_bars_.end() && !found->second.watcher.alive()) {
    hunger_bars_.erase(found);
    found = hunger_bars_.end();
  }
  if (found == hunger_bars_.end()) {
    HungerBar record;
    record.watcher = watch_(vegetation);
    record.bar = std::make_shared<HeartProgress>("root/progresses/vegetation_hunger");
    // The scale stays the one the bar was made with.
    record.bar->set_max_value(vegetation->hunger_time());
    found = hunger_bars_.emplace(vegetation, std::move(record)).first;
  }
  HungerBar& record = found->second;
  record.position = ridge_position_(vegetation);
  record.value = vegetation->hunger_time_left();
  record.full = vegetation->hunger_time();
  record.fade = 1.0f;
  // Takes back an earlier finish, so a plant that is hungry again has its countdown followed once
  // more.
  record.finished = false;
  record.bar->set_position(record.position.x, record.position.y);
  record.bar->set_value(record.value);
}

void HintLayer::Impl::on_vegetation_hunger(Vegetation* vegetation) {
  show_hunger_bar(vegetation);
  // on_hunger_timer_started consumes this window; if no pour comes within the second, on_tick
  // drops it and the combo falls back to 1.
  pour_windows_[vegetation] = 1.0f;
}

void HintLayer::Impl::on_item_picked_up(InventoryItem* item, Game* game) {
  const std::string name = item->name();
  if (!game || !game->bug_item_enabled(name)) return;
  const int total = game->bug_items_total(name);
  const int left = game->bug_items_left(name);
  // The event comes before the game counts the item off.
  PlaceholderMap placeholders;
  placeholders[L"%total%"] = std::to_wstring(total);
  // With 5 in all and 2 still counted as left, this pickup shows 1 left and is number 4.
  placeholders[L"%left%"] = std::to_wstring(left - 1);
  placeholders[L"%current%"] = std::to_wstring(total - left + 1);
  const std::wstring text =
      quern::loom::skin().text_with_placeholders("root/events/@gather_quest_item", placeholders);
  const auto* quest_item = dynamic_cast<QuestItem*>(item);
  // An item that is not a quest item has no position to offer, so its text is centred on the
  // layer's corner.
  const math::Point2<int> at = quest_item ? quest_item->position() : math::Point2<int>(0, 0);
  // One left before the count is updated means that this pickup is the last: its text is green,
  // the others are red.
  add_centred_hint_(kBonusFont, left == 1 ? kHintGreen : kHintRed, text, at);
}

// True lets the caller show its ordinary warning. False means the tutorial accepted the topic just
// now, and the warning is left out this time.
bool HintLayer::Impl::first_time_passed_(Vegetation* vegetation, const char* topic) {
  Game* game = game_of_(vegetation);
  if (!game) return true;
  // Headless play has no session or user: the flag counts as present there.
  const GameSession* session = game->session();
  const User* user = session && session->has_user() ? session->user() : nullptr;
  if (!user || user->has_flag(topic)) return true;
  if (!game->tutorial_trigger().add_topic("farm_location_1", topic)) return true;
  if (std::string(topic) == "first_no_water") {
    free_water_farm_ = farm_of_(vegetation);
    free_water_left_ = free_water_farm_->water_storage().barrel_capacity(0);
    free_water_accumulator_ = 0.0f;
    // The rate is twice the amount, so the barrel's worth is handed out over about half a second:
    // 10 units flow at 20 per second.
    free_water_rate_ = 2.0f * static_cast<float>(free_water_left_);
  }
  return false;
}

void HintLayer::Impl::on_no_room(Vegetation* vegetation, Product*) {
  // Asked before the clock, so an occasion taken by the tutorial does not restart the wait between
  // warnings.
  if (!first_time_passed_(vegetation, "first_no_room")) return;
  if (no_room_watch_.elapsed_ms() < kWarningMs) return;
  no_room_watch_.restart();
  add_centred_hint_(kBonusFont, kHintRed, quern::loom::skin().text("root/events/@no_room"),
                    {ridge_position_(vegetation).x, ridge_position_(vegetation).y - 80});
}

void HintLayer::Impl::on_no_water(Vegetation* vegetation) {
  if (!first_time_passed_(vegetation, "first_no_water")) return;
  if (no_water_watch_.elapsed_ms() < kWarningMs) return;
  no_water_watch_.restart();
  add_centred_hint_(kBonusFont, kHintViolet, quern::loom::skin().text("root/events/@no_water"),
                    ridge_position_(vegetation));
}

void HintLayer::Impl::on_day_end() {
  bug_bars_.clear();
  damage_bars_.clear();
  hunger_bars_.clear();
  hints_.clear();
  gather_combo_ = 2;
  pour_combo_ = 2;
}

void HintLayer::Impl::on_tick(float seconds) {
  Loom::LoomAppBase* app = quern::loom::app();
  for (FloatingHint& hint : hints_) {
    math::Point2<int> at(hint.spot->rectangle().left, hint.spot->rectangle().top);
    const int width = hint.spot->dimensions().width;
    if (at.x < 0) at.x = 0;
    // The right edge is checked after the left. On a screen 800 wide, a text 100 wide at 750 moves
    // to 700; without an app only the left edge is kept.
    if (app && at.x + width > app->mWidth) at.x = app->mWidth - width;
    if (at.x != hint.spot->rectangle().left) hint.spot->set_position(at);
  }
  for (auto it = bug_bars_.begin(); it != bug_bars_.end();) {
    BugBar& record = it->second;
    // A dead bug's record keeps its last position and is only aged; its address is not read any
    // more.
    if (!record.dead) {
      // A bug that went without dying leaves nothing to follow.
      if (!record.watcher.alive()) {
        it = bug_bars_.erase(it);
        continue;
      }
      if (const std::optional<BugReading> reading = bug_reader().make(it->first)) {
        record.position = rounded_(reading->position);
        if (record.bar) record.bar->set_position(record.position.x, record.position.y);
      }
    }
    it = hold_and_fade_(record, seconds) ? std::next(it) : bug_bars_.erase(it);
  }
  for (auto it = damage_bars_.begin(); it != damage_bars_.end();) {
    DamageBar& record = it->second;
    // The watcher comes first: is_withered() follows the key, which is valid only while the plant
    // is alive.
    const bool gone = !record.watcher.alive() || it->first->is_withered();
    it = !gone && hold_and_fade_(record, seconds) ? std::next(it) : damage_bars_.erase(it);
  }
  for (auto it = hunger_bars_.begin(); it != hunger_bars_.end();) {
    HungerBar& record = it->second;
    if (!record.watcher.alive() || it->first->is_withered()) {
      it = hunger_bars_.erase(it);
      continue;
    }
    if (record.finished) {
      record.fade -= 2.0f * seconds;
      record.bar->set_fade(record.fade);
      if (record.fade <= 0.0f) {
        it = hunger_bars_.erase(it);
        continue;
      }
    } else {
      // Besides moving the bar, this keeps the last countdown that on_hunger_timer_started
      // compares when the plant is watered.
      record.value = it->first->hunger_time_left();
      record.bar->set_value(record.value);
    }
    ++it;
  }
  for (auto it = hints_.begin(); it != hints_.end();) {
    // Hints climb 50 pixels a second in whole pixels, and the rest is carried over. A tick of 0.05
    // seconds adds 2.5: the text moves up 2 and 0.5 waits for the next tick.
    it->rise += 50.0f * seconds;
    math::Point2<int> at(it->spot->rectangle().left, it->spot->rectangle().top);
    while (it->rise > 1.0f) {
      --at.y;
      it->rise -= 1.0f;
    }
    it->spot->set_position(at);
    it->life -= seconds;
    it = it->life <= 0.0f ? hints_.erase(it) : std::next(it);
  }
  for (auto it = gather_windows_.begin(); it != gather_windows_.end();) {
    it->second -= seconds;
    if (it->second > 0.0f) {
      ++it;
      continue;
    }
    it = gather_windows_.erase(it);
    // One missed product is enough to break the chain, even while windows of other products are
    // still open.
    gather_combo_ = 1;
  }
  for (auto it = pour_windows_.begin(); it != pour_windows_.end();) {
    it->second -= seconds;
    if (it->second > 0.0f) {
      ++it;
      continue;
    }
    it = pour_windows_.erase(it);
    // Pours keep a combo of their own, broken in the same way by any plant not watered within its
    // second.
    pour_combo_ = 1;
  }
  free_water_step_(seconds);
}

void HintLayer::Impl::free_water_step_(float seconds) {
  if (free_water_left_ < 1) return;
  free_water_accumulator_ += seconds * free_water_rate_;
  // Fractions of a unit are carried between ticks. At 20 units per second, a tick of 0.12 seconds
  // gives 2.4: two units go out and 0.4 stays.
  while (free_water_accumulator_ >= 1.0f) {
    free_water_left_ -= 1;
    free_water_accumulator_ -= 1.0f;
    Game* game = free_water_farm_ ? free_water_farm_->game() : nullptr;
    // A unit that finds the storage full is dropped.
    if (game && !Water().limit_reached(*game)) {
      game->add_item(boost::make_shared<Water>());
      // Called after each added unit, so the storage's fill follows the water as it comes in.
      free_water_farm_->water_storage().refresh_fill();
    }
  }
  // The farm pointer is kept only while units are still due.
  if (free_water_left_ <= 0) free_water_farm_ = nullptr;
}

void HintLayer::Impl::draw(Loom::Graphics* g) {
  const Loom::Color saved = g->GetColor();
  for (auto it = bug_bars_.begin(); it != bug_bars_.end();) {
    if (it->second.dead) {
      // A dead bug's bar goes at the next draw, without the fade that a bug left alone gets.
      // Erasing returns the next record, so the loop goes on from there.
      it = bug_bars_.erase(it);
      continue;
    }
    if (it->second.bar) it->second.bar->draw(g);
    ++it;
  }
  for (const auto& [vegetation, record] : damage_bars_) record.bar->draw(g);
  for (const auto& [vegetation, record] : hunger_bars_) record.bar->draw(g);
  // Gives back the colour found on entry once the bars are painted, before the hints draw
  // themselves.
  g->SetColor(saved);
  for (const FloatingHint& hint : hints_) hint.spot->draw(g);
}

}  // namespace quern::fern_hollow
