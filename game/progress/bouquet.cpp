/*
 * Holds a bouquet as two parallel lists: the flowers its slots ask for and the flowers put into
 * them. layout takes the points for that number of slots from a cache filled from the skin, writes
 * them into the slot flowers, and works out size and price. Drawing and slot positions read those
 * points back from the flowers, so layout has to come first. Reading a record ends with a fresh
 * layout.
 */
#include "game/farm/saved_values.h"
#include "game/progress/bouquet.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/progress/common_param.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/skin.h"

namespace quern::fern_hollow {

namespace bouquet_detail {

using PointSet = std::vector<quern::math::Point2<int>>;

// Point sets by number of slots, as the skin had them when first asked for.
std::map<int, PointSet>& point_sets() {
  static std::map<int, PointSet> sets;
  return sets;
}

// The points p1, p2, ... of "c<count>" up to the first one the skin lacks.
PointSet read_point_set(int count) {
  quern::loom::Skin& skin = quern::loom::skin();
  const std::string set_node = "root/bouquets_screen/bouquet_points/c" + std::to_string(count);
  PointSet points;
  // Stops at the first gap: with p1 and p3 but no p2, a set of three comes back with one point,
  // and layout turns it down for its length.
  for (int i = 1; i <= count; ++i) {
    const std::string node = set_node + "/p" + std::to_string(i);
    // Asked first: reading a missing position would register it as (0, 0).
    if (!skin.value_exist_at(node, "position")) break;
    points.push_back(skin.position(node));
  }
  return points;
}

// Short and empty sets are cached too, so the skin is not asked again until the cache is reset.
// The reference survives later insertions, as map nodes do not move, but not reset_point_sets.
const PointSet& point_set(int count) {
  std::map<int, PointSet>& sets = point_sets();
  auto found = sets.find(count);
  if (found == sets.end()) found = sets.emplace(count, read_point_set(count)).first;
  return found->second;
}

void write_bouquet_point(quern::io::OStream& stream, int x, int y) {
  const int32_t first = x, second = y;
  stream.write_int32(&first);
  stream.write_int32(&second);
}

void read_bouquet_point(quern::io::IStream& stream, int& x, int& y) {
  int32_t first = 0, second = 0;
  stream.read_int32(&first);
  stream.read_int32(&second);
  x = first;
  y = second;
}

// The alpha of 150 out of 255 lets the background show through the slot flowers.
const Loom::Color kSlotHintColour(255, 255, 255, 150);

}  // namespace bouquet_detail

// Both lists grow together, because an index means the same slot in each; the new slot starts with
// nothing placed.
void Bouquet::add_slot(const BouquetItemPtr& flower) {
  slots_.push_back(flower);
  placed_.emplace_back();
}

// A bad index throws here, while placed_item answers it with a null pointer. The reference points
// into slots_, so a later add_slot may invalidate it.
const BouquetItemPtr& Bouquet::slot_item(int index) const {
  if (index < 0 || index >= size()) throw std::out_of_range("invalid vector<T> subscript");
  return slots_[static_cast<size_t>(index)];
}

// A bouquet at (100, 50) with a flower at (20, 30) gives (120, 80); a null slot gives the
// bouquet's own position.
quern::math::Point2<int> Bouquet::slot_position(int index) const {
  const BouquetItemPtr& flower = slot_item(index);
  quern::math::Point2<int> point = position_;
  if (flower) {
    point.x += flower->position().x;
    point.y += flower->position().y;
  }
  return point;
}

BouquetItemPtr Bouquet::placed_item(int index) const {
  if (index < 0 || index >= static_cast<int>(placed_.size())) return BouquetItemPtr();
  return placed_[static_cast<size_t>(index)];
}

// Replaces whatever was placed there and does not compare the flower with the one the slot asks
// for.
void Bouquet::put_item(int index, const BouquetItemPtr& flower) {
  if (index < 0 || index >= static_cast<int>(placed_.size())) return;
  placed_[static_cast<size_t>(index)] = flower;
}

void Bouquet::remove_item(int index) {
  if (index < 0 || index >= static_cast<int>(placed_.size())) return;
  placed_[static_cast<size_t>(index)].reset();
}

// Counts presence only, not whether the flowers match the slots. A bouquet with no slots is
// complete, since all_of is true for an empty range.
bool Bouquet::is_complete() const {
  return std::all_of(placed_.begin(), placed_.end(), [](const BouquetItemPtr& flower) { return bool(flower); });
}

void Bouquet::layout() {
  price_ = 0;
  laid_out_ = 1;
  const int count = size();
  const bouquet_detail::PointSet& points = bouquet_detail::point_set(count);
  // The price is already 0 and the flag set at this point, so without a full point set the bouquet
  // costs nothing and keeps its former extent and flower positions.
  if (static_cast<int>(points.size()) != count) return;
  int widest = 0, tallest = 0, sum = 0;
  for (int i = 0; i < count; ++i) {
    const quern::math::Point2<int>& point = points[static_cast<size_t>(i)];
    const BouquetItemPtr& flower = slots_[static_cast<size_t>(i)];
    if (!flower) continue;
    // The point is stored in the flower object itself, so one object shared by two slots would end
    // up with the later slot's point.
    flower->set_position(point);
    const std::shared_ptr<Loom::Image> picture = flower->picture();
    // The far edge measured from the bouquet's origin: a picture 30 wide at x = 40 reaches 70. A
    // missing picture counts as size 0.
    const int width = (picture ? picture->GetWidth() : 0) + point.x;
    const int height = (picture ? picture->GetHeight() : 0) + point.y;
    widest = std::max(widest, width);
    tallest = std::max(tallest, height);
    sum += flower->price();
  }
  extent_ = quern::math::Dimensions2<int>(widest, tallest);
  const float factor = CommonParam::instance().bouquet_price_k();
  // Adding 0.5 before the cast rounds to the nearest whole: a factor of 1.5 and a sum of 15 make
  // 22.5, then 23.
  price_ = static_cast<int32_t>(factor * static_cast<float>(sum) + 0.5f);
}

void Bouquet::draw(Loom::Graphics* g) const {
  if (!g || !g->GetDestImage()) return;
  Loom::Image* dest = g->GetDestImage();
  dest->SetGraphics(g);
  // The blit goes to the destination image directly, so the translation is added by hand here and
  // the clip rectangle applied by hand below.
  const int origin_x = static_cast<int>(g->GetTranslateX()) + position_.x;
  const int origin_y = static_cast<int>(g->GetTranslateY()) + position_.y;
  for (const BouquetItemPtr& flower : slots_) {
    if (!flower) continue;
    const std::shared_ptr<Loom::Image> picture = flower->picture();
    if (!picture) continue;
    const int width = picture->GetWidth(), height = picture->GetHeight();
    // Flower positions are centres, so half the picture is taken off; integer division makes that
    // 15 for a width of 31.
    const int x = origin_x + flower->position().x - width / 2;
    const int y = origin_y + flower->position().y - height / 2;
    const Loom::Rect clipped = Loom::Rect(x, y, width, height).Intersection(g->GetClipRect());
    if (clipped.mWidth <= 0 || clipped.mHeight <= 0) continue;
    // The source rectangle skips what was clipped: a picture 40 wide at x = -10, clipped at 0, is
    // drawn at 0 from its column 10, 30 wide.
    dest->Blit(picture.get(), clipped.mX, clipped.mY,
               Loom::Rect(clipped.mX - x, clipped.mY - y, clipped.mWidth, clipped.mHeight),
               bouquet_detail::kSlotHintColour, 0);
  }
}

void Bouquet::write(quern::io::OStream& stream) const {
  const int32_t version = 1;
  stream.write_int32(&version);
  quern::io::write_element(stream, slots_);
  bouquet_detail::write_bouquet_point(stream, position_.x, position_.y);
  bouquet_detail::write_bouquet_point(stream, extent_.width, extent_.height);
  stream.write_int32(&price_);
  stream.write_int8(&laid_out_);
  quern::io::write_element(stream, placed_);
}

void Bouquet::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  quern::io::read_element(stream, slots_);
  bouquet_detail::read_bouquet_point(stream, position_.x, position_.y);
  bouquet_detail::read_bouquet_point(stream, extent_.width, extent_.height);
  stream.read_int32(&price_);
  stream.read_int8(&laid_out_);
  saved::coordinate(position_.x, "bouquet position");
  saved::coordinate(position_.y, "bouquet position");
  saved::extent(extent_.width, "bouquet size");
  saved::extent(extent_.height, "bouquet size");
  saved::amount(price_, "bouquet price");
  placed_.clear();
  if (version > 0) quern::io::read_element(stream, placed_);
  // Restores the equal lengths: a version 0 record has no placed flowers and gets a null for every
  // slot, and a list of another length is cut or padded.
  placed_.resize(slots_.size());
  // Replaces the price just read with one from the present skin points, flower prices and factor.
  layout();
}

// Bouquets already laid out keep their points until their next layout, which asks the skin anew.
void Bouquet::reset_point_sets() { bouquet_detail::point_sets().clear(); }

}  // namespace quern::fern_hollow
