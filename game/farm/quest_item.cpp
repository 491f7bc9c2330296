/*
 * Saves, restores, copies and draws a quest item. write() and read() must handle the same fields
 * in the same order: version, base record, name, x, y. The picture is not saved; draw() looks it
 * up by name and keeps it.
 */
#include "game/farm/saved_values.h"
#include "game/farm/quest_item.h"

#include <cstdint>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/skin.h"

namespace quern::fern_hollow {

void QuestItem::write(quern::io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  InventoryItem::write(stream);
  stream.write_string(name_);
  const int32_t x = position_.x, y = position_.y;
  stream.write_int32(&x);
  stream.write_int32(&y);
}

void QuestItem::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  InventoryItem::read(stream);
  stream.read_string(name_);
  int32_t x = 0, y = 0;
  stream.read_int32(&x);
  stream.read_int32(&y);
  // Both numbers pass the check before position_ is assigned, so a throw leaves the old position.
  position_ = quern::math::Point2<int>(saved::coordinate(x, "dropped item position"),
                                       saved::coordinate(y, "dropped item position"));
}

InventoryItemPtr QuestItem::clone() const {
  boost::shared_ptr<QuestItem> copy(new QuestItem());
  copy->set_name(name_);
  return copy;
}

void QuestItem::draw(Loom::Graphics& g) {
  if (!picture_) picture_ = quern::loom::skin().image("root/quest_items/" + name_);
  if (!picture_) return;
  // Half the size is taken off in whole pixels: a picture 33 by 20 at (100, 50) is drawn from (84,
  // 40).
  g.DrawImage(picture_, position_.x - picture_->GetWidth() / 2, position_.y - picture_->GetHeight() / 2);
}

}  // namespace quern::fern_hollow
