/*
 * Runs the well's pail as a small timer: after a pour it waits out a delay, then fill_ climbs in
 * seconds up to fill_time_, and the water on offer is worked out from that ratio. A click turns
 * the water into inventory items and starts the cycle again. The picture only mirrors fill_, so
 * code that changes fill_ also passes the new fraction on. Position and size come from a named
 * rectangle that is bound when the control joins a parent.
 */
#include "game/farm/saved_values.h"
#include "game/farm/game_well_control.h"

#include <algorithm>

#include "framework/media/image.h"
#include "game/farm/change_capacity_object.h"
#include "game/farm/farm.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/water.h"
#include "game/progress/game.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace {
constexpr char kRectanglePath[] = "root/game_screen/well_ctrl/";
}  // namespace

// The pictures need the pail name and height, so they are loaded after the members are set.
GameWellControl::GameWellControl(Farm* farm, const WellParameters& parameters)
    : farm_(farm),
      pail_name_(parameters.pail_name),
      delay_(parameters.delay),
      fill_time_(parameters.fill_time),
      water_capacity_(parameters.water_capacity),
      pail_height_(parameters.pail_height) {
  load_pictures();
}

// Leaves pail_picture_ null until read() loads it, which is why the other methods test it before
// use.
GameWellControl::GameWellControl(Farm* farm) : farm_(farm) {}

GameWellControl::~GameWellControl() = default;

float GameWellControl::fill_fraction_() const {
  // Outside the data model, but a pail that never fills would divide by zero.
  if (fill_time_ <= 0) return 1.0f;
  return fill_ / static_cast<float>(fill_time_);
}

// The added half rounds to the nearest unit: capacity 10 with fill 3 of 8 gives 3.75, then 4.25,
// cut to 4. A pail therefore offers its first unit before a full unit's time has passed.
int GameWellControl::water_available() const {
  return static_cast<int>(static_cast<float>(water_capacity_) * fill_fraction_() + 0.5f);
}

// Replaces the picture object, so it must be given the current fill again at the end. The skin
// pictures are found by pail_name_, which has to be set first.
void GameWellControl::load_pictures() {
  quern::loom::Skin& skin = quern::loom::skin();
  const std::string root = "root/" + pail_name_ + "/";
  const std::shared_ptr<Loom::Image> mask = skin.image(root + "mask");
  const std::shared_ptr<Loom::Image> water = skin.image(root + "water");
  const std::shared_ptr<Loom::Image> pail = skin.image(root + "pail");
  pail_picture_ = std::make_unique<ChangeCapacityObject>(pail, water, mask, pail_height_);
  set_input_mask_copy(pail.get());
  pail_picture_->set_fill(fill_fraction_());
}

// Waiting and filling exclude each other within a frame. With 0.1 s of delay left and a 0.25 s
// frame, the delay ends but the spare 0.15 s is not added to the fill; filling starts on the next
// call. The min keeps the fraction at 1 or below.
void GameWellControl::update(float seconds) {
  if (pail_picture_) pail_picture_->set_position(position().x, position().y);
  if (delay_left_ > 0.0f) {
    delay_left_ -= seconds;
  } else {
    fill_ = std::min(fill_ + seconds, static_cast<float>(fill_time_));
  }
  if (pail_picture_) pail_picture_->set_fill(fill_fraction_());
}

// Clears the delay as well, so the pail is full even in the middle of the wait after a pour.
void GameWellControl::refill() {
  fill_ = static_cast<float>(fill_time_);
  delay_left_ = 0.0f;
  if (pail_picture_) pail_picture_->set_fill(1.0f);
}

void GameWellControl::draw_on_field(Loom::Graphics* g) {
  if (!pail_picture_) return;
  pail_picture_->set_position(position().x, position().y);
  pail_picture_->draw(g);
}

quern::loom::EventFilterResult GameWellControl::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::events::CursorEvent*>(&event) != nullptr);
}

quern::loom::EventHandleResult GameWellControl::handle_event(const quern::loom::events::Event& event) {
  using namespace quern::loom;
  const EventHandleResult passed(false);
  if (event.handled_by()) return passed;
  const auto* cursor = dynamic_cast<const CursorEvent*>(&event);
  const math::Point2<int>* at = cursor ? cursor->position() : nullptr;
  if (!at) return passed;
  const bool over = hit_test(*at);
  // The hand cursor promises a useful click, so it needs water as well as the pointer over the
  // pail. It is re-evaluated on cursor events only.
  const bool over_water = over && water_available() > 0;
  // The widget is told only when the state changes, not on each pointer move.
  if (over_water != hovering_) {
    hovering_ = over_water;
    widget()->ShowHandCursor(hovering_);
  }
  if (over && dynamic_cast<const SelectPressEvent*>(&event)) pour_();
  return passed;
}

// Takes the smaller of what the pail offers and what the storage has room for. With 8 available, a
// capacity of 20 and 15 held, 5 are added and the other 3 are lost. With no room the method
// returns before touching the pail, so a full storage costs no water and makes no sound.
void GameWellControl::pour_() {
  const int available = water_available();
  Game* game = farm_ ? farm_->game() : nullptr;
  if (available <= 0 || !game) return;
  const Water water;
  const int held = game->inventory_manager(water).count(water);
  const int take = std::min(available, farm_->water_capacity() - held);
  if (take <= 0) return;
  // Water is counted in items, so one is created for each unit.
  for (int i = 0; i < take; ++i) game->add_item(game->item_creator().create("water"));
  // What did not fit is lost with the rest of the pail.
  fill_ = 0.0f;
  delay_left_ = static_cast<float>(delay_);
  if (pail_picture_) pail_picture_->set_fill(0.0f);
  // Comes after the items are added, so that the storage shows the new amount.
  farm_->water_storage().refresh_fill();
  quern::loom::play_sound("data/sounds/well_use", false, true);
}

// Holds one holder at a time: asking for another path drops this control's reference to the old
// one before the new one is built. The location counts only when a holder is made, as a kept one
// is matched by path alone.
boost::shared_ptr<RidgeRectangleHolder> GameWellControl::rectangle_holder(const std::string& path,
                                                                           const std::string& location) {
  if (rectangle_holder_ && rectangle_holder_->name() == path) return rectangle_holder_;
  static const math::Point2<int> kPosition(0, 0);
  static const math::Dimensions2<int> kDimensions(50, 50);
  rectangle_holder_.reset();
  rectangle_holder_ = boost::shared_ptr<RidgeRectangleHolder>(
      new RidgeRectangleHolder(path, &kPosition, &kDimensions, false, location));
  return rectangle_holder_;
}

void GameWellControl::on_added_to_parent() {
  if (!farm_) return;
  const std::string path = kRectanglePath + pail_name_;
  // Shown again on the next game screen: the rectangle is bound already.
  if (rectangle_holder_ && rectangle_holder_->name() == path) return;
  // The name test has to come before this call, because afterwards the kept holder matches the
  // path whether its updaters are bound or not.
  boost::shared_ptr<RidgeRectangleHolder> holder = rectangle_holder(path, farm_->name());
  using properties::make_property_value_updater;
  holder->property("position", math::Point2<int>(0, 0),
                   make_property_value_updater<const math::Point2<int>&>(boost::function<void(const math::Point2<int>&)>(
                       [this](const math::Point2<int>& p) { set_position(p); })));
  holder->property("dimensions", math::Dimensions2<int>(50, 50),
                   make_property_value_updater<const math::Dimensions2<int>&>(
                       boost::function<void(const math::Dimensions2<int>&)>(
                           [this](const math::Dimensions2<int>& d) { set_dimensions(d); })));
}

// The order and the widths must match read(); the casts fix the int members at 32 bits.
void GameWellControl::write(quern::io::OStream& out) const {
  const int32_t version = 0;
  out << version << pail_name_ << static_cast<int32_t>(delay_) << static_cast<int32_t>(fill_time_)
      << static_cast<int32_t>(water_capacity_) << static_cast<int32_t>(pail_height_) << delay_left_ << fill_;
}

void GameWellControl::read(quern::io::IStream& in) {
  int32_t version = 0, delay = 0, fill_time = 0, capacity = 0, height = 0;
  in >> version >> pail_name_ >> delay >> fill_time >> capacity >> height >> delay_left_ >> fill_;
  // The four settings are read into locals and checked before they reach the members.
  for (const int32_t value : {delay, fill_time, capacity, height}) saved::amount(value, "well setting");
  saved::time(delay_left_, "well delay");
  saved::time(fill_, "well fill");
  delay_ = delay;
  fill_time_ = fill_time;
  water_capacity_ = capacity;
  pail_height_ = height;
  // Comes last because it uses the name, the height and the fill fraction just read.
  load_pictures();
}

// Two makers are needed because a new well starts from parameters, while a loaded one starts bare
// and gets its settings from read().
void install_well_control_makers() {
  well_control_maker().install([](Farm& farm, const WellParameters& parameters) -> std::unique_ptr<WellControl> {
    return std::make_unique<GameWellControl>(&farm, parameters);
  });
  well_control_reader_maker().install(
      [](Farm& farm) -> std::unique_ptr<WellControl> { return std::make_unique<GameWellControl>(&farm); });
}

}  // namespace quern::fern_hollow
