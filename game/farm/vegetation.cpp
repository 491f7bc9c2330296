/*
 * Runs a plant on a ridge through two countdowns, one to its next product and one to withering of
 * thirst. Each is drawn at random from the kind's bounds, scaled by skills and weather, and a
 * countdown of exactly 0 means that a new one is to be drawn on the next update. Watering ends the
 * thirst countdown and brings the plant closer to its next kind, whose name waits until a caller
 * takes it. A withered plant stands still until a new day. Choosing a kind and reading a save both
 * end in loading the kind's properties, which override the saved amounts.
 */
#include "game/farm/saved_values.h"
#include "game/farm/vegetation.h"

#include <cmath>
#include <cstdint>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/controller_list.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/farm.h"
#include "game/farm/flying_product.h"
#include "game/farm/product.h"
#include "game/farm/ridge.h"
#include "game/farm/random_fraction.h"
#include "game/farm/water.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/user.h"
#include "platform/include/platform/crt.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace vegetation_detail {

// Version 0 keeps the remaining growth as a whole number, version 1 as a float, and version 2 adds
// the early first product flag.
constexpr int32_t kVegetationRecordVersion = 2;
constexpr char kKindFolder[] = "root/vegetations/";

// Add 0.5 and truncate toward zero.
int rounded(float value) { return static_cast<int>(value + 0.5f); }

// lo + r (hi - lo) in 32-bit floats; between the two bounds whichever is larger.
float draw_between(int lo, int hi) {
  const float r = random_fraction();
  return r * static_cast<float>(hi - lo) + static_cast<float>(lo);
}

// The truncated distance of the point from the ridge's position.
int distance_to(const math::Point2<int>& point, const Ridge& ridge) {
  const double dx = point.x - ridge.position()->x;
  const double dy = point.y - ridge.position()->y;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

constexpr int kSpawnReach = 200;
// When this many random cells are all taken, the product is not placed.
constexpr int kSpawnTries = 20;

// One of the cells lo .. hi - 1; a window narrower than a cell leaves only the cell lo.
int32_t cell_between(int32_t lo, int32_t hi) {
  // Equal bounds would otherwise make the remainder below divide by zero.
  const int32_t span = hi == lo ? 1 : hi - lo;
  return lo + platform::crt::rand() % span;
}

}  // namespace vegetation_detail

Vegetation::Vegetation() = default;

Vegetation::~Vegetation() = default;

std::shared_ptr<quern::loom::AnimationSpot> Vegetation::create_spot() const {
  return spot_at_("root/shop_items/" + kind_);
}

// The copy starts as a fresh plant of the kind: timers, products, damage and growth are not
// carried over.
InventoryItemPtr Vegetation::clone() const {
  boost::shared_ptr<Vegetation> copy(new Vegetation());
  copy->set_type(kind_);
  return copy;
}

bool Vegetation::limit_reached(Game& game) const {
  // No location, no farm to plant on.
  if (game.location().empty()) return true;
  return !game.current_farm()->has_free_ridge();
}

int Vegetation::draw_order() { return ridge_ ? ridge_->position()->y : 0; }

// Null for a plant without a ridge or on a ridge without a farm. Callers must allow for it;
// pouring and the new day then use a skill factor of 1.
Game* Vegetation::game() const {
  if (!ridge_ || !ridge_->farm()) return nullptr;
  return ridge_->farm()->game();
}

void Vegetation::reset_() {
  kind_.clear();
  upgrade_to_vegetation_.clear();
  reserved_text_.clear();
  image_offset_ = math::Vector2<int>(0, 0);
  // A negative value marks the growth as not set, which makes loading the kind take it from the
  // properties.
  upgrade_left_ = -1.0f;
  min_product_delay_ = max_product_delay_ = hunger_min_ = hunger_max_ = 0;
  life_ = current_life_ = 0.0f;
  exp_for_pour_ = 1;
  price_sell_ = price_buy_ = 0;
  picture_.reset();
  waterpot_picture_.reset();
  wither_overlay_.reset();
  product_timer_ = hunger_time_left_ = hunger_time_ = 0.0f;
  needs_water_ = withered_ = early_first_product_ = false;
  products_.reset();
}

// The order matters: the reset clears the old kind's values, and the life can be copied only after
// the kind has set it.
void Vegetation::set_type(const std::string& kind) {
  reset_();
  kind_ = kind;
  load_kind();
  products_.load();
  current_life_ = life_;
}

// The updaters are given the addresses of this plant's own fields, so a later change of a property
// reaches the plant directly.
void Vegetation::load_kind() {
  namespace qp = quern::properties;
  properties_.reset();
  properties_ = std::make_shared<quern::loom::LoomPropertyHolder>(vegetation_detail::kKindFolder + kind_, "vegetation");
  quern::loom::LoomPropertyHolder& p = *properties_;
  // An unattached holder calls no updater: the answers are the fields' values then.
  image_offset_ = p.property("image_offset", math::Vector2<int>(0, 0), qp::make_value_updater(&image_offset_));
  upgrade_ = p.property("upgrade", -1, qp::make_value_updater(&upgrade_));
  upgrade_to_vegetation_ = p.property_text("upgrade_to_vegetation", "", qp::make_value_updater(&upgrade_to_vegetation_));
  min_product_delay_ = p.property("min_product_delay", 5, qp::make_value_updater(&min_product_delay_));
  max_product_delay_ = p.property("max_product_delay", 25, qp::make_value_updater(&max_product_delay_));
  hunger_min_ = p.property("hunger_min", 25, qp::make_value_updater(&hunger_min_));
  hunger_max_ = p.property("hunger_max", 70, qp::make_value_updater(&hunger_max_));
  life_ = p.property("life", 10.0f, qp::make_value_updater(&life_));
  exp_for_pour_ = p.property("exp_for_pour", 2, qp::make_value_updater(&exp_for_pour_));
  price_sell_ = p.property("price_sell", 5, qp::make_value_updater(&price_sell_));
  price_buy_ = p.property("price_buy", 10, qp::make_value_updater(&price_buy_));
  // Growth left over from a save is kept unless the kind now asks for less: 2 left with a property
  // of 3 stays 2, while 5 left becomes 3. The default of -1 means the plant never grows into
  // another kind, since pouring counts down only above 0.
  if (static_cast<float>(upgrade_) < upgrade_left_ || upgrade_left_ < 0.0f) upgrade_left_ = static_cast<float>(upgrade_);
}

// With bounds of 5 and 25, a skill factor of 0.5 and a weather factor of 1, the products 2.5 and
// 12.5 round to 3 and 13, and the delay falls between them. The first draw of a day has 0 as its
// lower bound, so a product may come almost at once; the flag is spent by that draw.
void Vegetation::draw_product_timer_(Game& game) {
  using namespace vegetation_detail;
  const CharacterSkills& skills = game.skills();
  const float k = skills.factor("new_product") * skills.factor("new_product_specific_" + kind_);
  const float w = game.weather_coefficients().product_k(ridge_->farm()->weather_kind());
  const int lo = early_first_product_ ? 0 : rounded(static_cast<float>(min_product_delay_) * k * w);
  const int hi = rounded(static_cast<float>(max_product_delay_) * k * w);
  early_first_product_ = false;
  product_timer_ = draw_between(lo, hi);
}

void Vegetation::draw_hunger_timer_(Game& game) {
  using namespace vegetation_detail;
  needs_water_ = false;
  const float k = game.skills().factor("hungry");
  const float w = game.weather_coefficients().hungry_k(ridge_->farm()->weather_kind());
  const int lo = rounded(static_cast<float>(hunger_min_) * k * w);
  const int hi = rounded(static_cast<float>(hunger_max_) * k * w);
  // The full length is kept beside the time left, because the thirst mark and the red overlay
  // depend on the fraction that has passed.
  hunger_time_left_ = hunger_time_ = draw_between(lo, hi);
  game.game_events().hunger_timer_started(this, poured_by_player_);
}

void Vegetation::update(float seconds) {
  if (withered_ || !ridge_) return;
  Game* owner = game();
  // A ridge outside a farm has no game to count against.
  if (!owner) return;
  // While no node is free the product countdown pauses and keeps the time it had left.
  if (has_free_node_()) {
    if (product_timer_ == 0.0f) draw_product_timer_(*owner);
    product_timer_ -= seconds;
    if (product_timer_ <= 0.0f) {
      // Brought to exactly 0 from any overshoot, since only that value makes the next update draw
      // a new delay.
      product_timer_ = 0.0f;
      grow_product_();
    }
  }
  hunger_step_(*owner, seconds);
  // Also on the frame the plant withers.
  products_.update(seconds);
}

void Vegetation::hunger_step_(Game& game, float seconds) {
  // Happens on the first update of a day and after each pouring, both of which leave 0 here.
  if (hunger_time_left_ == 0.0f) draw_hunger_timer_(game);
  hunger_time_left_ -= seconds;
  // Until the player has seen it explained, no plant withers of thirst. Frames differ in length,
  // so a countdown can also run out in one frame longer than the one before: that frame is
  // caught here too, not only the one that would end it next time.
  if (seconds >= hunger_time_left_ && !knows_withering_(game)) {
    game.tutorial_trigger().add_topic("farm_location_1", "first_vegetation_dead");
    game.tutorial_trigger().set_topic_target("farm_location_1", "first_vegetation_dead", *ridge_->position());
    // Spares the plant: the next update draws a whole new countdown, which also clears the thirst.
    hunger_time_left_ = 0.0f;
    return;
  }
  if (hunger_time_left_ <= 0.0f) {
    withered_ = true;
    game.game_events().vegetation_withered(this);
    return;
  }
  // A countdown of 40 makes the plant thirsty once less than 20 is left. The flag keeps the event
  // and the tutorial topic to one per countdown.
  if (!needs_water_ && hunger_time_left_ < hunger_time_ * 0.5f) {
    needs_water_ = true;
    game.game_events().vegetation_hunger(this);
    const std::string group = "farm_" + ridge_->farm()->name();
    const bool queued = game.tutorial_trigger().add_topic(group, "water");
    game.tutorial_trigger().set_topic_target(group, "water", *ridge_->position());
    if (queued) game.set_tutorial_vegetation(this);
  }
}

bool Vegetation::knows_withering_(const Game& game) {
  // Headless play has no session or user: the flag counts as present there.
  const GameSession* session = game.session();
  const User* user = session && session->has_user() ? session->user() : nullptr;
  return !user || user->has_flag("first_vegetation_dead");
}

// Does nothing for a plant that is not thirsty, so growth advances at most once per thirst
// countdown.
void Vegetation::pour(bool by_player) {
  if (!needs_water_) return;
  quern::loom::play_sound("data/sounds/vegetation_pour", false, true);
  needs_water_ = false;
  hunger_time_left_ = hunger_time_ = 0.0f;
  if (upgrade_left_ > 0.0f) {
    Game* owner = game();
    // With 3 left, a factor of 1 takes three pourings and a factor of 1.5 takes two. Once the rest
    // is 0 or less this branch is closed, so the next kind is announced only once.
    upgrade_left_ -= owner ? owner->skills().factor("grow_up") : 1.0f;
    if (upgrade_left_ <= 0.0f) pending_upgrade_ = upgrade_to_vegetation_;
  }
  // Read when the next thirst countdown is drawn, whose event reports who poured.
  poured_by_player_ = by_player;
}

// Gives the first water item without taking it, or an empty pointer when the group, the name or
// the items are lacking.
InventoryItemPtr Vegetation::water_item_(InventoryManager& inventory) {
  const Water water;
  InventoryManager::ItemGroup* group = inventory.group(water.type_name());
  if (!group) return InventoryItemPtr();
  auto named = group->items.find(water.name());
  if (named == group->items.end() || named->second.empty()) return InventoryItemPtr();
  return named->second.front();
}

// Products are gathered first, whether or not the plant is thirsty, and only if the farm has room
// for products at all. The result speaks of watering alone: it is false when products were
// gathered but no water was poured.
bool Vegetation::action(const math::Point2<int>& point, Ridge& ridge, Game& game) {
  const math::Point2<int> pos(ridge.position()->x + image_offset_.x, ridge.position()->y + image_offset_.y);
  if (ridge.farm() && ridge.farm()->product_capacity() > 0) products_.gather(point, pos);
  if (!needs_water_) return false;
  if (vegetation_detail::distance_to(point, ridge) >= kPourReach) return false;
  const InventoryItemPtr water = water_item_(game.inventory_manager(Water()));
  if (!water) {
    game.game_events().no_water(this);
    return false;
  }
  // The item is used up before the pouring, and the barrels are refreshed last so that they count
  // what remains.
  water->mark_removed();
  game.remove_marked_items();
  pour(true);
  // The barrels show the water left.
  if (Farm* farm = ridge.farm()) farm->water_storage().refresh_fill();
  return true;
}

// Follows the conditions of the action, so the cursor promises only what a click can do; a product
// under the point wins over watering.
int Vegetation::cursor_kind(const math::Point2<int>& point, Ridge& ridge, InventoryManager& inventory) {
  const math::Point2<int> pos(ridge.position()->x + image_offset_.x, ridge.position()->y + image_offset_.y);
  const int over_product = products_.cursor_kind(point, pos);
  if (over_product != 0 && ridge.farm() && ridge.farm()->product_capacity() > 0) return over_product;
  if (needs_water_ && vegetation_detail::distance_to(point, ridge) < kPourReach && water_item_(inventory))
    return kPourCursor;
  return 0;
}

void Vegetation::take_damage(float amount) {
  current_life_ -= amount;
  Game* owner = game();
  if (owner) owner->game_events().vegetation_damaged(this, amount);
  // Damage of 5 to a life of 3 leaves 0, not -2. The plant then counts as withered, which stops
  // its updates until a new day, but the event differs from the one for thirst.
  if (current_life_ <= 0.0f) {
    current_life_ = 0.0f;
    withered_ = true;
    if (owner) owner->game_events().vegetation_die(this);
  }
}

void Vegetation::new_day() {
  products_.new_day();
  hunger_time_left_ = hunger_time_ = product_timer_ = 0.0f;
  needs_water_ = withered_ = false;
  Game* owner = game();
  current_life_ = (owner ? owner->skills().factor("vegetation_life") : 1.0f) * life_;
  early_first_product_ = true;
  wither_overlay_.reset();
}

// Hands the name out once: taking it clears it, and a second call gives false and leaves the
// argument alone.
bool Vegetation::take_pending_upgrade(std::string& kind) {
  if (pending_upgrade_.empty()) return false;
  kind = pending_upgrade_;
  pending_upgrade_.clear();
  return true;
}

// Any delay still running is dropped, so the next one is drawn in full.
void Vegetation::grow_now() {
  product_timer_ = 0.0f;
  grow_product_();
}

void Vegetation::spawn_product(const math::Point2<int>& start, const boost::shared_ptr<Product>& product) {
  using namespace vegetation_detail;
  Farm* farm = ridge_ ? ridge_->farm() : nullptr;
  if (!farm || !product) return;
  WayMap& grid = farm->way_map();
  // The window reaches 200 to either side of the start, and from the ridge's own row down to 200
  // below the start.
  const int32_t c0 = grid.cell_at(start.x - kSpawnReach, start.y).x;
  const int32_t c1 = grid.cell_at(start.x + kSpawnReach, start.y).x;
  const int32_t r0 = grid.cell_at(start.x, ridge_->position()->y).y;
  const int32_t r1 = grid.cell_at(start.x, start.y + kSpawnReach).y;
  for (int attempt = 0; attempt < kSpawnTries; ++attempt) {
    const int32_t column = cell_between(c0, c1);
    const int32_t row = cell_between(r0, r1);
    if (!grid.is_free(column, row)) continue;
    const math::Point2<int> target = grid.cell_position(column, row);
    product->set_position(target.x, target.y);
    // The landing place is occupied before the product arrives, so a later spawn cannot pick the
    // same cells. The mark travels with the flying product.
    const int32_t mark = grid.occupy_around(target.x, target.y, product->radius(product->name()));
    auto drop = boost::make_shared<DropProductController>(start, target);
    farm->controllers().add(drop);
    farm->add_flying_product(FlyingProduct(mark, drop, product, *this));
    return;
  }
}

// Loaded on first use and kept until the kind is reset.
std::shared_ptr<Loom::Image> Vegetation::image() {
  if (kind_.empty()) return nullptr;
  if (!picture_) picture_ = quern::loom::skin().image(vegetation_detail::kKindFolder + kind_);
  return picture_;
}

// The products come last, so the red overlay covers the plant but not them.
void Vegetation::draw(Loom::Graphics* graphics) {
  if (!ridge_) return;
  const math::Point2<int> pos(ridge_->position()->x + image_offset_.x, ridge_->position()->y + image_offset_.y);
  const std::shared_ptr<Loom::Image> picture = image();
  if (picture) graphics->DrawImage(picture, pos.x, pos.y);
  draw_overlay_(graphics, pos);
  products_.draw(graphics, pos);
}

void Vegetation::draw_thirst_mark(Loom::Graphics* graphics) {
  if (!ridge_ || !needs_water_) return;
  if (!waterpot_picture_) waterpot_picture_ = quern::loom::skin().image("root/waterpot");
  // Half the picture's size is taken off so that the mark is centred on the ridge's position.
  graphics->DrawImage(waterpot_picture_, ridge_->position()->x - waterpot_picture_->GetWidth() / 2,
                      ridge_->position()->y - waterpot_picture_->GetHeight() / 2);
}

void Vegetation::draw_overlay_(Loom::Graphics* graphics, const math::Point2<int>& pos) {
  if (hunger_time_ <= 0.0f) return;
  // The overlay appears after three quarters of the countdown: at 0.9 passed the strength is 3 *
  // 0.15 = 0.45, and at the very end it is 0.75, so the plant shows through.
  float g = 3.0f * ((1.0f - hunger_time_left_ / hunger_time_) - 0.75f);
  if (g > 1.0f) g = 1.0f;
  if (g <= 0.0f) {
    wither_overlay_.reset();
    return;
  }
  const std::shared_ptr<Loom::Image> picture = image();
  if (!picture) return;
  // Built once per thirst and reused; only the strength changes from frame to frame.
  if (!wither_overlay_) {
    auto overlay = std::make_shared<Loom::MemoryImage>();
    overlay->Create(picture->GetWidth(), picture->GetHeight());
    {
      Loom::Graphics into(overlay.get());
      into.DrawImage(picture, 0, 0);
    }
    uint32_t* bits = overlay->GetBits();
    const int count = overlay->GetWidth() * overlay->GetHeight();
    // Keeps each pixel's alpha and makes its colour pure red, so 0x80123456 becomes 0x80FF0000 and
    // the overlay has the exact outline of the plant.
    for (int i = 0; bits && i < count; ++i) bits[i] = (bits[i] & 0xFF000000u) | 0x00FF0000u;
    overlay->MarkBitsChanged();
    wither_overlay_ = overlay;
  }
  // Drawn through the context, so its translation and clip hold as for the picture beneath.
  const Loom::Color colour = graphics->GetColor();
  const int mode = graphics->GetDrawMode();
  const bool tint = graphics->GetTintImages();
  graphics->SetColor(Loom::Color(255, 255, 255, static_cast<int>(g * 255.0f)));
  graphics->SetDrawMode(0);
  graphics->SetTintImages(true);
  graphics->DrawImage(wither_overlay_.get(), pos.x, pos.y);
  // The products are drawn with the same context right after this, and would be tinted too if its
  // state were not put back.
  graphics->SetColor(colour);
  graphics->SetDrawMode(mode);
  graphics->SetTintImages(tint);
}

// The fields must stay in the order the read takes them. A kind waiting to be taken and the mark
// of who poured are not saved.
void Vegetation::write(quern::io::OStream& stream) const {
  stream << vegetation_detail::kVegetationRecordVersion;
  InventoryItem::write(stream);
  stream << kind_ << image_offset_.x << image_offset_.y << upgrade_left_ << upgrade_to_vegetation_
         << min_product_delay_ << max_product_delay_ << hunger_min_ << hunger_max_ << current_life_ << life_
         << exp_for_pour_ << price_sell_ << price_buy_ << reserved_text_;
  products_.write(stream);
  stream << product_timer_ << hunger_time_left_ << hunger_time_ << needs_water_ << withered_ << early_first_product_;
}

void Vegetation::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream >> version;
  InventoryItem::read(stream);
  stream >> kind_ >> image_offset_.x >> image_offset_.y;
  if (version == 0) {
    int32_t whole = 0;
    stream >> whole;
    upgrade_left_ = static_cast<float>(whole);
  } else {
    stream >> upgrade_left_;
  }
  stream >> upgrade_to_vegetation_ >> min_product_delay_ >> max_product_delay_ >> hunger_min_ >> hunger_max_ >>
      current_life_ >> life_ >> exp_for_pour_ >> price_sell_ >> price_buy_ >> reserved_text_;
  saved::coordinate(image_offset_.x, "plant picture offset");
  saved::coordinate(image_offset_.y, "plant picture offset");
  saved::time(upgrade_left_, "plant growth");
  for (const int32_t value : {min_product_delay_, max_product_delay_, hunger_min_, hunger_max_, exp_for_pour_,
                              price_sell_, price_buy_})
    saved::amount(value, "plant amount");
  saved::time(current_life_, "plant life");
  saved::time(life_, "plant life");
  products_.read(stream);
  stream >> product_timer_ >> hunger_time_left_ >> hunger_time_ >> needs_water_ >> withered_;
  // Older records lack the flag, so it keeps the value the plant already had.
  if (version >= 2) stream >> early_first_product_;
  saved::time(product_timer_, "plant product timer");
  saved::time(hunger_time_left_, "plant hunger time");
  saved::time(hunger_time_, "plant hunger time");
  // Comes last so that the kind's present properties replace the saved amounts and life, and the
  // saved growth can be compared with the kind's. The current life stays as saved.
  load_kind();
}

}  // namespace quern::fern_hollow
