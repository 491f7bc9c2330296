/*
 * Carries one flower at a time between the loose list and the slots of the current farm's
 * bouquets. A drag begins with pick, goes on through move_to, set_target and snap, and ends with
 * drop, which does nothing unless a flower was picked up. Until the drop, the dragged flower also
 * stays in the loose list or in its slot. The snapped and source bouquets are plain pointers to
 * the farm's own objects, so those must stay in place for the whole drag.
 */
#include "game/progress/bouquet_items.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/farm/farm.h"
#include "game/progress/bouquet.h"
#include "game/progress/game.h"
#include "game/progress/product_bouquet_item.h"
#include "platform/include/platform/crt.h"
#include "q/math/dimensions2.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace bouquet_items_detail {

constexpr int kNoneNearer = 999999;
// The distance free_point starts from for each candidate; on an empty table the first candidate
// gets it and no later one can beat it.
constexpr int kFarFromEverything = 1000;
constexpr int kFreePointTries = 20;
// Nearer than this to its slot a flower shrinks from its drag size; farther a snap comes loose.
constexpr int kSnapReach = 30;
constexpr float kDragScale = 1.25f;

int whole_distance(const BouquetItems::Point& a, const BouquetItems::Point& b) {
  const double dx = double(a.x) - double(b.x), dy = double(a.y) - double(b.y);
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

void play_flower_sound(const char* name) { quern::loom::play_sound(std::string("data/sounds/") + name, false, true); }

// One coordinate of a random point between the edges, both included.
int random_coordinate(int low, int high, int drawn) {
  // A draw of 0 gives low and 32767 gives high; between 330 and 580 a draw of 16384 gives 455.
  const float fraction = static_cast<float>(drawn) / 32767.0f;
  const float at = static_cast<float>(low) + static_cast<float>(high - low) * fraction;
  return static_cast<int>(at + 0.5f);
}

}  // namespace bouquet_items_detail

BouquetItems::BouquetItems(Game* game) : game_(game) {
  quern::loom::LoomPropertyHolder box("root/bouquets_screen/box", quern::loom::kCommonPropertyManagerId);
  const Point corner = box.property("position", Point(330, 290), nullptr);
  const quern::math::Dimensions2<int> size = box.property("dimensions", quern::math::Dimensions2<int>(250, 185), nullptr);
  box_left_ = corner.x;
  box_top_ = corner.y;
  // A corner of (330, 290) with a size of 250 by 185 puts the right edge at 580 and the bottom at
  // 475.
  box_right_ = corner.x + size.width;
  box_bottom_ = corner.y + size.height;
}

template <class Visit>
void BouquetItems::for_each_bouquet_(Visit visit) {
  // Without a game or a current farm nothing is visited. Bouquets are passed by reference, so a
  // visitor may keep a pointer to one; returning false ends the walk.
  if (!game_) return;
  const boost::shared_ptr<Farm> farm = game_->current_farm();
  if (!farm) return;
  for (Bouquet& bouquet : farm->bouquets())
    if (!visit(bouquet)) return;
}

void BouquetItems::remove_loose_(const BouquetItemPtr& flower) {
  const auto found = std::find(loose_.begin(), loose_.end(), flower);
  if (found != loose_.end()) loose_.erase(found);
}

bool BouquetItems::inside_box(const Point& point) const {
  return point.x >= box_left_ && point.x < box_right_ && point.y >= box_top_ && point.y < box_bottom_;
}

void BouquetItems::add_flower(const BouquetItemPtr& flower) {
  if (!flower) return;
  // Taken off first, so that the flower is not listed twice and its old place does not push
  // free_point away.
  remove_loose_(flower);
  if (flower->position() == Point(0, 0) || !inside_box(flower->position())) {
    flower->set_position(free_point());
    flower->remember_position();
  }
  loose_.push_back(flower);
}

void BouquetItems::remove_product(const boost::shared_ptr<Product>& product) {
  for (auto it = loose_.begin(); it != loose_.end(); ++it) {
    // The cast gives null for other kinds of flower, which are passed over.
    const auto* flower = dynamic_cast<const ProductBouquetItem*>(it->get());
    if (flower && flower->product() == product) {
      loose_.erase(it);
      return;
    }
  }
}

BouquetItems::Point BouquetItems::random_point() const {
  // y is drawn first.
  const int first = platform::crt::rand();
  // Separate variables fix the order of the two draws, which would be unspecified for calls
  // written as constructor arguments.
  const int second = platform::crt::rand();
  return Point(bouquet_items_detail::random_coordinate(box_left_, box_right_, second),
               bouquet_items_detail::random_coordinate(box_top_, box_bottom_, first));
}

// Tries twenty random points and keeps the one whose nearest loose flower is farthest away: with
// nearest distances of 12, 40 and 35 the second wins. The point drawn before the loop is returned
// only if every candidate lies on a flower.
BouquetItems::Point BouquetItems::free_point() const {
  Point chosen = random_point();
  int best = 0;
  for (int i = 0; i < bouquet_items_detail::kFreePointTries; ++i) {
    const Point candidate = random_point();
    int nearest = bouquet_items_detail::kFarFromEverything;
    for (const BouquetItemPtr& flower : loose_)
      nearest = std::min(nearest, bouquet_items_detail::whole_distance(flower->position(), candidate));
    if (nearest > best) {
      chosen = candidate;
      best = nearest;
    }
  }
  return chosen;
}

bool BouquetItems::pick(const Point& point) {
  using bouquet_items_detail::whole_distance;
  target_item_ = nullptr;
  snapped_bouquet_ = nullptr;
  dragged_.reset();

  BouquetItemPtr chosen;
  int best = bouquet_items_detail::kNoneNearer;
  for (const BouquetItemPtr& flower : loose_) {
    const int d = whole_distance(point, flower->position());
    const int radius = flower->radius();
    // An equal distance does not replace the earlier find. When only_ is set, other flowers cannot
    // be picked up.
    if (d <= radius && (!only_ || only_ == flower.get()) && d < best) {
      chosen = flower;
      best = d;
      // A press well inside a flower settles the search, even if a later one is nearer: with a
      // radius of 40, a distance of 19 stops here.
      if (d < radius / 2) break;
    }
  }
  if (chosen) {
    dragged_ = chosen;
    // Moving the flower to the end of the list makes it draw above the other loose ones after the
    // drop.
    remove_loose_(chosen);
    loose_.push_back(chosen);
    source_bouquet_ = nullptr;
    chosen->set_scale(bouquet_items_detail::kDragScale);
  } else {
    // Slots are searched only when no loose flower is in reach, and the press is measured from the
    // slot, not from the flower's stored position.
    best = bouquet_items_detail::kNoneNearer;
    for_each_bouquet_([&](Bouquet& bouquet) {
      for (int i = 0; i < bouquet.size(); ++i) {
        const BouquetItemPtr placed = bouquet.placed_item(i);
        if (!placed) continue;
        const int d = whole_distance(point, bouquet.slot_position(i));
        if (d <= placed->radius() && (!only_ || only_ == placed.get()) && d < best) {
          best = d;
          dragged_ = placed;
          source_bouquet_ = &bouquet;
          source_slot_ = i;
          // The flower's own slot becomes the target, so it already shrinks while still close to
          // where it came from.
          target_item_ = bouquet.slot_item(i).get();
          target_position_ = bouquet.slot_position(i);
        }
      }
      return true;
    });
  }
  if (!dragged_) return false;
  start_position_ = dragged_->position();
  bouquet_items_detail::play_flower_sound("flower_get");
  return true;
}

void BouquetItems::move_to(const Point& point) {
  using bouquet_items_detail::kSnapReach;
  using bouquet_items_detail::whole_distance;
  if (!dragged_) return;
  // Measured from the pointer, because a snapped flower rests on its slot and its own distance
  // would stay 0.
  if (snapped_bouquet_ && whole_distance(point, snapped_bouquet_->slot_position(snapped_slot_)) > kSnapReach)
    snapped_bouquet_ = nullptr;
  if (!snapped_bouquet_) dragged_->set_position(point);
  float scale = bouquet_items_detail::kDragScale;
  if (target_item_) {
    const int d = whole_distance(dragged_->position(), target_position_);
    if (snapped_bouquet_)
      scale = 1.0f;
    else if (d < kSnapReach)
      scale = 1.0f + 0.25f * static_cast<float>(d) / static_cast<float>(kSnapReach);
  }
  dragged_->set_scale(scale);
}

void BouquetItems::set_target(BouquetItem* flower, const Point& position) {
  target_item_ = flower;
  target_position_ = position;
}

// Moves the flower to the slot for show; the bouquet changes when drop calls put_into.
void BouquetItems::snap(Bouquet* bouquet, int slot) {
  if (!dragged_ || !bouquet) return;
  dragged_->set_position(bouquet->slot_position(slot));
  dragged_->set_scale(1.0f);
  snapped_slot_ = slot;
  snapped_bouquet_ = bouquet;
}

Bouquet* BouquetItems::drop() {
  if (!dragged_) return nullptr;
  bouquet_items_detail::play_flower_sound("flower_put");
  const BouquetItemPtr flower = dragged_;
  flower->set_scale(1.0f);
  Bouquet* completed = nullptr;
  if (snapped_bouquet_) {
    // Taken out of the old slot before it goes into the new one, or the flower would sit in two
    // slots.
    if (source_bouquet_) take_out(source_bouquet_, flower);
    put_into(snapped_bouquet_, snapped_slot_, flower);
    if (snapped_bouquet_->is_complete()) completed = snapped_bouquet_;
    remove_loose_(flower);
  } else if (!inside_box(flower->position())) {
    // Outside the box the move is undone; a flower that came from a slot has not been taken out
    // and remains in it.
    flower->set_position(start_position_);
  } else {
    flower->remember_position();
    // This puts a slot's flower on the loose list; one picked from the table is already there.
    if (source_bouquet_) take_out(source_bouquet_, flower);
  }
  dragged_.reset();
  snapped_bouquet_ = nullptr;
  source_bouquet_ = nullptr;
  return completed;
}

void BouquetItems::put_into(Bouquet* bouquet, int slot, const BouquetItemPtr& flower) {
  // A flower already in this slot is left alone, so it is not used up a second time.
  if (!bouquet || !flower || bouquet->placed_item(slot) == flower) return;
  flower->use_up_checked();
  bouquet->put_item(slot, flower);
  remove_loose_(flower);
  if (game_) game_->remove_marked_items();
}

int BouquetItems::take_out(Bouquet* bouquet, const BouquetItemPtr& flower) {
  if (!bouquet || !flower) return -1;
  for (int i = 0; i < bouquet->size(); ++i) {
    // Matches this very flower, not one of the same kind.
    if (bouquet->placed_item(i) != flower) continue;
    remove_loose_(flower);
    loose_.push_back(flower);
    bouquet->remove_item(i);
    if (game_) flower->return_to_inventory(*game_);
    return i;
  }
  return -1;
}

void BouquetItems::draw_flower_(Loom::Graphics* g, BouquetItem& flower) {
  const float scale = flower.scale();
  const float x = static_cast<float>(flower.position().x), y = static_cast<float>(flower.position().y);
  // The shadow comes first so that the flower covers it. Both are centred on the position: a
  // picture 40 wide at scale 1.25 around x 100 is drawn 50 wide from 75.
  for (const std::shared_ptr<Loom::Image>& picture : {flower.shadow_picture(), flower.picture()}) {
    if (!picture) continue;
    const float width = static_cast<float>(picture->GetWidth()), height = static_cast<float>(picture->GetHeight());
    g->DrawImage(picture.get(), static_cast<int>(x - scale * width * 0.5f), static_cast<int>(y - scale * height * 0.5f),
                 static_cast<int>(scale * width + 0.5f), static_cast<int>(scale * height + 0.5f));
  }
}

void BouquetItems::draw(Loom::Graphics* g) {
  if (!g) return;
  for_each_bouquet_([&](Bouquet& bouquet) {
    for (int i = 0; i < bouquet.size(); ++i) {
      const BouquetItemPtr placed = bouquet.placed_item(i);
      // The dragged flower is skipped here and among the loose ones, then drawn last, above
      // everything else.
      if (placed && placed != dragged_) draw_flower_(g, *placed);
    }
    return true;
  });
  for (const BouquetItemPtr& flower : loose_)
    if (flower != dragged_) draw_flower_(g, *flower);
  if (dragged_) draw_flower_(g, *dragged_);
}

}  // namespace quern::fern_hollow
