#pragma once
// A product of a plant: its kind's data from the "product" properties, kept up to date while the
// property is edited, and the state of this one product (gathered, where it rests, where it sits
// in a bouquet). Pictures and placement data are looked up once per name and kept.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/farm/inventory_item.h"
#include "q/math/point2.h"

namespace Loom {
class Image;
}
namespace quern::loom {
class LoomPropertyHolder;
}

namespace quern::fern_hollow {

class Product : public InventoryItem {
 public:
  struct NodeData {
    quern::math::Point2<int> offset{0, 0};
    int radius = 25;
    std::shared_ptr<quern::loom::LoomPropertyHolder> properties;
  };

  Product();
  ~Product() override;

  // Version 1 (version 0 lacks the bouquet position); the kind data is loaded again after a read.
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;

  int price() const override { return price_; }
  int sell_price() const override { return price_; }
  std::string name() const override { return name_; }
  std::string type_name() const override { return "product"; }
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override;
  // The kind data without the state.
  InventoryItemPtr clone() const override;
  bool is_farm_item() const override { return true; }
  // No more is gathered once the farm's products fill its product storage.
  bool limit_reached(Game& game) const override;

  void reset();
  void set_type(const std::string& name);
  // A new holder "root/products/" + name on the "product" manager, every key bound to its field.
  void load_properties();
  void set_bonuses_text(const std::string& text);
  // Each bonus key made by the game's bonus factory and applied; unknown keys do nothing.
  void apply_bonuses(Game& game) const;

  // The skin's picture "root/products/" + name; the skin's error when it is missing.
  std::shared_ptr<Loom::Image> image(const std::string& name);
  const NodeData& node_data(const std::string& name);
  int radius(const std::string& name) { return node_data(name).radius; }

  int exp() const { return exp_; }
  const std::vector<std::string>& bonuses() const { return bonuses_; }
  bool shooting() const { return shooting_; }
  float orientation_min() const { return orientation_min_; }
  float orientation_max() const { return orientation_max_; }
  float orientation_to_zero() const { return orientation_to_zero_; }
  bool gathered() const { return gathered_; }
  void set_gathered(bool gathered) { gathered_ = gathered; }
  bool has_position() const { return has_position_; }
  const quern::math::Point2<int>& position() const { return position_; }
  void set_position(int x, int y);
  const quern::math::Point2<int>& bouquet_position() const { return bouquet_position_; }
  void set_bouquet_position(int x, int y) { bouquet_position_ = quern::math::Point2<int>(x, y); }

 private:
  std::string holder_name_() const { return "root/products/" + name_; }

  quern::math::Point2<int> bouquet_position_{0, 0};
  std::string name_;
  int price_ = 0;
  int exp_ = 1;
  std::vector<std::string> bonuses_;
  bool shooting_ = false;
  bool gathered_ = false;
  bool has_position_ = false;
  quern::math::Point2<int> position_{0, 0};
  float orientation_min_ = 0.0f;
  float orientation_max_ = 0.0f;
  float orientation_to_zero_ = 0.0f;
  std::map<std::string, std::shared_ptr<Loom::Image>> images_;
  std::map<std::string, std::shared_ptr<NodeData>> node_data_;
  std::shared_ptr<quern::loom::LoomPropertyHolder> properties_;
};

}  // namespace quern::fern_hollow
