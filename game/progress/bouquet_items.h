#pragma once
// The flower table of the bouquets screen: the loose flowers lie in a box; the player picks one
// up from the box or from a slot of the current farm's bouquet orders, drags it, lets it snap to
// a slot the screen chose, and drops it into the slot, back onto the table or back where it was.
// The bouquets belong to the farm and are only reached through the game.
#include <list>

#include <boost/shared_ptr.hpp>

#include "game/progress/bouquet_item.h"
#include "q/math/point2.h"

namespace Loom {
class Graphics;
}

namespace quern::fern_hollow {

class Bouquet;
class Game;
class Product;

class BouquetItems {
 public:
  using Point = quern::math::Point2<int>;

  // Reads the box from the common property set "root/bouquets_screen/box".
  explicit BouquetItems(Game* game);
  BouquetItems(const BouquetItems&) = delete;
  BouquetItems& operator=(const BouquetItems&) = delete;

  // Onto the table, once; a flower at (0, 0) or outside the box goes to a free point first.
  void add_flower(const BouquetItemPtr& flower);
  // The first product flower holding exactly this product.
  void remove_product(const boost::shared_ptr<Product>& product);

  // Points are in the screen control's coordinates. False, silently, when nothing is under it.
  bool pick(const Point& point);
  void move_to(const Point& point);
  void set_target(BouquetItem* flower, const Point& position);
  void snap(Bouquet* bouquet, int slot);
  bool is_snapped() const { return snapped_bouquet_ != nullptr; }
  BouquetItemPtr dragged_flower() const { return dragged_; }
  // The bouquet the drop completed, or null.
  Bouquet* drop();

  // The flower's product leaves the inventory.
  void put_into(Bouquet* bouquet, int slot, const BouquetItemPtr& flower);
  // The slot the flower was taken from, or -1; the flower lies on the table again.
  int take_out(Bouquet* bouquet, const BouquetItemPtr& flower);

  void set_only_item(BouquetItem* flower) { only_ = flower; }
  BouquetItem* only_item() const { return only_; }
  std::list<BouquetItemPtr>& loose_items() { return loose_; }

  void draw(Loom::Graphics* g);

  // left, top inclusive; right, bottom exclusive.
  bool inside_box(const Point& point) const;
  Point free_point() const;
  Point random_point() const;

 private:
  template <class Visit>
  void for_each_bouquet_(Visit visit);
  void remove_loose_(const BouquetItemPtr& flower);
  static void draw_flower_(Loom::Graphics* g, BouquetItem& flower);

  Game* game_;
  std::list<BouquetItemPtr> loose_;
  Point target_position_{0, 0};
  BouquetItem* target_item_ = nullptr;
  int box_left_ = 0, box_top_ = 0, box_right_ = 0, box_bottom_ = 0;
  Bouquet* snapped_bouquet_ = nullptr;
  int snapped_slot_ = 0;
  BouquetItemPtr dragged_;
  Bouquet* source_bouquet_ = nullptr;
  int source_slot_ = 0;
  Point start_position_{0, 0};
  BouquetItem* only_ = nullptr;
};

}  // namespace quern::fern_hollow
