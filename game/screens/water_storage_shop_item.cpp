#include "game/screens/water_storage_shop_item.h"

#include <boost/make_shared.hpp>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/change_capacity_object.h"
#include "game/farm/farm.h"
#include "game/farm/water.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/controls_holder.h"
#include "q/math/vector2.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace water_storage_item_detail {

// Every farm lays its buy-barrel box out as the first one does.
const char kBarrelBoxPath[] = "root/locations/location_1/shop_control/click_obj_buttons/product_storage/buy_box";
constexpr float kRest = 0.5f;
// From rest to full strength takes 0.1 s; back down takes 0.5 s.
constexpr float kRiseSeconds = 0.2f;

std::string water_box_path(const Game& game) {
  return "root/locations/" + game.location() + "/shop_control/click_obj_buttons/water_storage/buy_water";
}

bool holds(const ChangeCapacityObject& picture, const math::Point2<int>& point) {
  const math::Point2<int>& at = picture.position();
  return point.x >= at.x && point.y >= at.y && point.x < at.x + picture.size().width &&
         point.y < at.y + picture.size().height;
}

// The picture alone, drawn at the origin of a cleared image of its size.
std::shared_ptr<Loom::MemoryImage> render(ChangeCapacityObject& picture) {
  auto image = std::make_shared<Loom::MemoryImage>();
  image->Create(picture.size().width, picture.size().height);
  image->Clear();
  const math::Point2<int> at = picture.position();
  picture.set_position(0, 0);
  {
    Loom::Graphics g(image.get());
    picture.draw(&g);
  }
  picture.set_position(at.x, at.y);
  image->MarkBitsChanged();
  return image;
}

}  // namespace water_storage_item_detail

WaterStorageShopItem::WaterStorageShopItem(Game& game) : game_(game), last_money_(game) {}

WaterStorageShopItem::~WaterStorageShopItem() {
  water_box_props_.reset();
}

bool WaterStorageShopItem::may_buy_water_() const {
  const boost::shared_ptr<Farm> farm = game_.current_farm();
  if (!farm || !farm->buy_water_enabled()) return false;
  const GameSession* session = game_.session();
  const User* user = session ? session->user() : nullptr;
  return user && user->has_flag("can_buy_water");
}

bool WaterStorageShopItem::water_affordable_() const { return game_.money() >= buy_price(Water().price(), game_); }

bool WaterStorageShopItem::storage_full_() const { return Water().limit_reached(game_); }

std::shared_ptr<ChangeCapacityObject> WaterStorageShopItem::make_barrel_(int index) const {
  WaterStorage& storage = game_.current_farm()->water_storage();
  const std::string path = "root/water_storage/" + storage.barrel(index).object;
  quern::loom::Skin& skin = quern::loom::skin();
  auto picture = std::make_shared<ChangeCapacityObject>(skin.image(path + "/barrel"), skin.image(path + "/water"),
                                                        skin.image(path + "/mask"),
                                                        storage.barrel_progress_height(index));
  const math::Point2<int>& at = storage.barrel_position(index);
  picture->set_position(at.x, at.y);
  return picture;
}

void WaterStorageShopItem::refresh() {
  offer_barrel_.reset();
  quern::loom::Skin& skin = quern::loom::skin();
  title_ = skin.text("root/item_names/@barrel");
  description_ = skin.text("root/shop_screen_farm/desc/@barrel");
  const boost::shared_ptr<Farm> farm = game_.current_farm();
  if (!farm) return;
  WaterStorage& storage = farm->water_storage();
  barrel_price_ = buy_price(storage.next_barrel_price(), game_);
  const int installed = std::min(storage.max_barrel_count(), storage.barrel_count());
  hovered_barrel_ = nullptr;
  barrel_pictures_.clear();
  for (int i = 0; i < installed; ++i) {
    barrel_pictures_.push_back(make_barrel_(i));
    barrel_pictures_.back()->set_fill(storage.barrel_fill(i));
  }
  if (installed >= storage.max_barrel_count() || !game_.has_mark("shop_barrel")) return;
  if (!game_.location().empty()) game_.tutorial_trigger().add_topic("shop_" + game_.location(), "barrel");
  offer_barrel_ = make_barrel_(installed);
  offer_tween_ = ValueTween(water_storage_item_detail::kRest);
  offer_barrel_->set_fill(1.0f);
  offer_image_ = water_storage_item_detail::render(*offer_barrel_);
  offer_barrel_->set_fill(0.0f);
}

std::shared_ptr<Loom::Image> WaterStorageShopItem::picture() const { return offer_image_; }

void WaterStorageShopItem::on_buy() {
  quern::loom::play_sound("data/sounds/bochka_buy", false, true);
  game_.add_money(-barrel_price_);
  game_.current_farm()->water_storage().add_barrel();
  barrel_bought_ = true;
}

void WaterStorageShopItem::refresh_fills_() {
  WaterStorage& storage = game_.current_farm()->water_storage();
  for (size_t i = 0; i < barrel_pictures_.size(); ++i)
    barrel_pictures_[i]->set_fill(storage.barrel_fill(static_cast<int>(i)));
}

bool WaterStorageShopItem::update(float seconds) {
  if (barrel_bought_) {
    barrel_bought_ = false;
    refresh();
    if (host_) build_barrel_box_();
  }
  const bool running = offer_tween_.update(seconds);
  if (offer_barrel_) offer_barrel_->set_fill((offer_tween_.value() - water_storage_item_detail::kRest) * 2);
  if (game_.current_farm()) refresh_fills_();
  if (water_box_ && host_) update_water_box_();
  if (last_money_.changed()) {
    if (barrel_box_ && barrel_box_->built()) barrel_box_->choose_picture(game_.money(), barrel_price_);
    if (water_box_ && water_box_->built()) water_box_->choose_picture(water_affordable_() ? "buy_img" : "cant_buy_img");
  }
  return running;
}

ChangeCapacityObject* WaterStorageShopItem::barrel_at_(const math::Point2<int>& point) const {
  if (storage_full_()) return nullptr;
  for (auto it = barrel_pictures_.rbegin(); it != barrel_pictures_.rend(); ++it) {
    if ((*it)->fill() < 1.0f && water_storage_item_detail::holds(**it, point)) return it->get();
  }
  return nullptr;
}

bool WaterStorageShopItem::over_offer_(const math::Point2<int>& point) const {
  return offer_barrel_ && water_storage_item_detail::holds(*offer_barrel_, point);
}

void WaterStorageShopItem::on_cursor_move(const math::Point2<int>& cursor) {
  using water_storage_item_detail::kRest;
  hovered_barrel_ = barrel_at_(cursor);
  const bool over = over_offer_(cursor);
  if (over == offer_hovered_) return;
  offer_hovered_ = over;
  const float v = offer_tween_.value();
  if (over) {
    offer_tween_.restart(1.0f, (1.0f - v) * water_storage_item_detail::kRiseSeconds);
  } else {
    offer_tween_.restart(kRest, v - kRest);
  }
}

void WaterStorageShopItem::on_hover_end() {
  if (!offer_hovered_) return;
  offer_hovered_ = false;
  offer_tween_.restart(water_storage_item_detail::kRest, offer_tween_.value() - water_storage_item_detail::kRest);
}

bool WaterStorageShopItem::hit_test(const math::Point2<int>& point) const {
  return barrel_at_(point) != nullptr || over_offer_(point);
}

int WaterStorageShopItem::cursor_kind() const {
  return may_buy_water_() && (offer_hovered_ || hovered_barrel_) ? 7 : 1;
}

boost::shared_ptr<quern::loom::Control> WaterStorageShopItem::create_buy_control() {
  const bool from_barrel = hovered_barrel_ && !offer_hovered_ && !clicking_barrel_button_;
  if (!may_buy_water_() || !(clicking_water_button_ || from_barrel)) return {};
  return boost::make_shared<BuyWaterControl>(&game_, [this] {
    refresh_fills_();
    if (water_box_ && host_) update_water_box_();
  });
}

void WaterStorageShopItem::draw(Loom::Graphics* g) {
  for (const auto& picture : barrel_pictures_) picture->draw(g);
  if (!offer_barrel_) return;
  const float strength = offer_tween_.value();
  if (strength >= 1.0f) {
    offer_barrel_->draw(g);
    return;
  }
  const std::shared_ptr<Loom::MemoryImage> image = water_storage_item_detail::render(*offer_barrel_);
  const bool tint = g->GetTintImages();
  const Loom::Color colour = g->GetColor();
  g->SetTintImages(true);
  g->SetColor(Loom::Color(255, 255, 255, static_cast<int>(strength * 255 + 0.5f)));
  g->DrawImage(image, offer_barrel_->position().x, offer_barrel_->position().y);
  g->SetTintImages(tint);
  g->SetColor(colour);
}

void WaterStorageShopItem::attach(quern::loom::Control* host) {
  host_ = host;
  build_barrel_box_();
  if (may_buy_water_()) update_water_box_();
}

void WaterStorageShopItem::press_button_(bool& flag, ShopButtonSet& box) {
  flag = true;
  if (press_route_) press_route_(this, box.button_centre());
  flag = false;
}

void WaterStorageShopItem::build_barrel_box_() {
  using water_storage_item_detail::kBarrelBoxPath;
  if (!offer_barrel_) {
    if (barrel_box_) barrel_box_->set_visible(false);
    return;
  }
  if (!barrel_box_) {
    barrel_box_ = std::make_unique<ShopButtonSet>(ShopButtonSet::Look{
        kBarrelBoxPath, std::string(kBarrelBoxPath) + "/button", "buy_barrel", std::string(kBarrelBoxPath) + "/price"});
  }
  barrel_box_->build(host_, [this] { press_button_(clicking_barrel_button_, *barrel_box_); }, barrel_price_);
  barrel_box_->choose_picture(game_.money(), barrel_price_);
  const math::Vector2<int> offset = barrel_box_->pictures().property("offset", math::Vector2<int>(0, 0), nullptr);
  barrel_box_->place(math::Point2<int>(offer_barrel_->position().x + offset.x, offer_barrel_->position().y + offset.y));
  barrel_box_->set_visible(true);
}

void WaterStorageShopItem::update_water_box_() {
  if (!water_box_) {
    const std::string path = water_storage_item_detail::water_box_path(game_);
    water_box_ = std::make_unique<ShopButtonSet>(ShopButtonSet::Look{path, path + "/button", "shop_button_buy_water", ""});
    water_box_->build(host_, [this] { press_button_(clicking_water_button_, *water_box_); }, 0);
    water_box_props_ = std::make_unique<quern::loom::PropertyControlHolder>(water_box_->holder().get(), path,
                                                                            quern::loom::kLangPropertyManagerId);
    water_box_->choose_picture(water_affordable_() ? "buy_img" : "cant_buy_img");
  }
  water_box_->set_visible(!storage_full_());
}

boost::shared_ptr<ShopItem> WaterStorageShopItem::clone() const {
  auto copy = boost::make_shared<WaterStorageShopItem>(game_);
  copy->press_route_ = press_route_;
  return copy;
}

void register_water_storage_shop_item() {
  shop_item_kinds()["water_storage"] = [](Game& game) { return boost::make_shared<WaterStorageShopItem>(game); };
}

}  // namespace quern::fern_hollow
