#pragma once
// An item of a quest: dropped by bugs, lying on the farm until picked up, then held by the game.
// Its picture is the skin's "root/quest_items/" + name, fetched on the first draw.
#include <memory>

#include "game/farm/inventory_item.h"
#include "q/math/point2.h"

namespace Loom {
class Graphics;
class Image;
}  // namespace Loom

namespace quern::fern_hollow {

class QuestItem : public InventoryItem {
 public:
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;

  int price() const override { return 0; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string type_name() const override { return "quest_item"; }
  // Quest items have no icon.
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override { return nullptr; }
  // The name only: no position, no picture.
  InventoryItemPtr clone() const override;
  bool is_sellable(Game&) const override { return false; }

  void set_name(const std::string& name) { name_ = name; }
  void set_position(int x, int y) { position_ = quern::math::Point2<int>(x, y); }
  const quern::math::Point2<int>& position() const { return position_; }
  // A click closer than this picks the item up.
  int pick_radius() const { return 20; }
  // Centred on the position; the skin's error when the picture is missing.
  void draw(Loom::Graphics& g);

 private:
  std::string name_;
  quern::math::Point2<int> position_{0, 0};
  std::shared_ptr<Loom::Image> picture_;
};

}  // namespace quern::fern_hollow
