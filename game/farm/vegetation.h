#pragma once
// A plant on a ridge of a farm: an inventory item (bought, sold, cloned like any other) and an
// object of the field. Its kind is a name under "root/vegetations/" of the "vegetation" property
// manager. While planted it runs a product countdown and a hunger countdown every frame: a
// hungry plant wants water, and one left dry withers. Each watering brings it nearer to its
// upgrade, a change into another kind in place. Bugs eat its life; at zero it dies.
#include <cstdint>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/farm/inventory_item.h"
#include "game/farm/product_on_vegetation.h"
#include "game/farm/visual_object.h"
#include "q/math/point2.h"
#include "q/math/vector2.h"

namespace Loom {
class Image;
class MemoryImage;
}  // namespace Loom
namespace quern::loom {
class LoomPropertyHolder;
}

namespace quern::fern_hollow {

class InventoryManager;
class Ridge;

class Vegetation : public InventoryItem, public VisualObject {
 public:
  // The cursor kinds the field shows over a plant.
  static constexpr int kGatherCursor = 2;
  static constexpr int kPourCursor = 5;
  // A click or pointer this close to the ridge's position (truncated distance) reaches the plant.
  static constexpr int kPourReach = 25;

  // Kindless and unplanted.
  Vegetation();
  ~Vegetation() override;

  // Version 2; versions 0 and 1 are read. The kind data is bound again after a read, so the
  // data file's current values win over the saved ones.
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;

  int price() const override { return price_buy_; }
  int sell_price() const override { return price_sell_; }
  std::string name() const override { return kind_; }
  std::string type_name() const override { return "vegetation"; }
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override;
  // A fresh plant of the same kind; no state is copied.
  InventoryItemPtr clone() const override;
  bool is_farm_item() const override { return true; }
  // No free ridge on the game's current farm.
  bool limit_reached(Game& game) const override;

  // The ridge's y.
  int draw_order() override;
  // The farm's per-frame step of a planted plant.
  void update(float seconds) override;
  // The plant and its products; the thirst mark is drawn apart.
  void draw(Loom::Graphics* graphics) override;
  // The watering can over a thirsty plant's ridge, where a pour lands. The farm draws it after
  // every plant and product, so a tall plant of the bed below never hides it.
  void draw_thirst_mark(Loom::Graphics* graphics);

  // Resets everything but the ridge, the removed flag, the last pour's origin and a pending
  // upgrade, then loads the kind with full life.
  void set_type(const std::string& kind);
  // Binds the kind's keys to their fields; a smaller remaining upgrade survives.
  void load_kind();

  void set_ridge(Ridge* ridge) { ridge_ = ridge; }
  Ridge* ridge() const { return ridge_; }
  // The game of the ridge's farm; null while not planted.
  Game* game() const;

  // A click with the gather/water cursor; true when the plant was watered.
  bool action(const quern::math::Point2<int>& point, Ridge& ridge, Game& game);
  // The cursor the point deserves: gather, pour or 0.
  int cursor_kind(const quern::math::Point2<int>& point, Ridge& ridge, InventoryManager& inventory);
  // Only a hungry plant takes water.
  void pour(bool by_player);
  void take_damage(float amount);
  void new_day();
  // Hands over and clears the kind to turn into; false when none is pending.
  bool take_pending_upgrade(std::string& kind);
  void grow_now();
  // A product shot off the plant falls from the start point to a free cell of the farm's walk
  // grid within 200 pixels to either side and between the ridge and 200 pixels below the start;
  // after 20 occupied cells it is lost.
  void spawn_product(const quern::math::Point2<int>& start, const boost::shared_ptr<Product>& product);
  ProductOnVegetation& products() { return products_; }
  const ProductOnVegetation& products() const { return products_; }
  bool has_products() const { return products_.has_products(); }
  bool has_plain_product() const { return products_.has_plain_product(); }
  void set_product_timer(float seconds) { product_timer_ = seconds; }

  // Loaded on first use; null while the kind is empty; the skin's error when it has no picture.
  std::shared_ptr<Loom::Image> image();

  bool is_withered() const { return withered_; }
  bool needs_water() const { return needs_water_; }
  float current_life() const { return current_life_; }
  float life() const { return life_; }
  int32_t exp_for_pour() const { return exp_for_pour_; }
  float hunger_time_left() const { return hunger_time_left_; }
  float hunger_time() const { return hunger_time_; }
  float product_timer() const { return product_timer_; }
  const quern::math::Vector2<int>& image_offset() const { return image_offset_; }
  int32_t upgrade() const { return upgrade_; }
  float upgrade_left() const { return upgrade_left_; }
  const std::string& upgrade_to_vegetation() const { return upgrade_to_vegetation_; }
  int32_t min_product_delay() const { return min_product_delay_; }
  int32_t max_product_delay() const { return max_product_delay_; }
  int32_t hunger_min() const { return hunger_min_; }
  int32_t hunger_max() const { return hunger_max_; }
  bool early_first_product() const { return early_first_product_; }
  bool poured_by_player() const { return poured_by_player_; }
  const std::string& pending_upgrade() const { return pending_upgrade_; }
  // Built while the plant is drying; empty otherwise.
  const std::shared_ptr<Loom::MemoryImage>& wither_overlay() const { return wither_overlay_; }

 protected:
  // While every node carries a product the product countdown pauses.
  virtual bool has_free_node_() const { return products_.has_free_node(); }
  virtual void grow_product_() { products_.grow(); }

 private:
  void reset_();
  void draw_product_timer_(Game& game);
  void draw_hunger_timer_(Game& game);
  void hunger_step_(Game& game, float seconds);
  static bool knows_withering_(const Game& game);
  // The first water item of the manager, or empty.
  static InventoryItemPtr water_item_(InventoryManager& inventory);
  void draw_overlay_(Loom::Graphics* graphics, const quern::math::Point2<int>& pos);

  std::string kind_;
  quern::math::Vector2<int> image_offset_{0, 0};
  int32_t upgrade_ = -1;
  float upgrade_left_ = -1.0f;
  std::string upgrade_to_vegetation_;
  int32_t min_product_delay_ = 0;
  int32_t max_product_delay_ = 0;
  int32_t hunger_min_ = 0;
  int32_t hunger_max_ = 0;
  float life_ = 0.0f;
  float current_life_ = 0.0f;
  bool poured_by_player_ = false;
  int32_t exp_for_pour_ = 1;
  int32_t price_sell_ = 0;
  int32_t price_buy_ = 0;
  bool early_first_product_ = true;
  std::string reserved_text_;
  std::shared_ptr<Loom::Image> picture_;
  std::shared_ptr<Loom::Image> waterpot_picture_;
  float product_timer_ = 0.0f;
  float hunger_time_left_ = 0.0f;
  float hunger_time_ = 0.0f;
  bool withered_ = false;
  Ridge* ridge_ = nullptr;
  bool needs_water_ = false;
  std::string pending_upgrade_;
  std::shared_ptr<Loom::MemoryImage> wither_overlay_;
  std::shared_ptr<quern::loom::LoomPropertyHolder> properties_;
  ProductOnVegetation products_{this};
};

}  // namespace quern::fern_hollow
