#pragma once
// The fall of an item a bug dropped, from the bug to its landing cell, at the speeds of a
// falling product; the item's picture follows the rounded position.
#include <boost/shared_ptr.hpp>

#include "game/farm/controller.h"
#include "q/math/point2.h"
#include "src/quern/loom/positions_path.h"

namespace quern::fern_hollow {

class QuestItem;

class DropBugItemController : public Controller {
 public:
  // For the stream factory.
  DropBugItemController();
  DropBugItemController(const math::Point2<int>& start, const math::Point2<int>& target,
                        const boost::shared_ptr<QuestItem>& item);
  ~DropBugItemController() override;

  // Version 0, the base record, position, target, the item as a shared object. A read fall has
  // landed, and so has its item.
  void write(io::OStream& stream) const override;
  void read(io::IStream& stream) override;
  void update(float seconds) override;

  const math::Point2<int>& position() const { return position_; }
  const math::Point2<int>& target() const { return target_; }
  const boost::shared_ptr<QuestItem>& item() const { return item_; }

 private:
  void hand_position_to_item_();

  math::Point2<int> position_;
  math::Point2<int> target_;
  boost::shared_ptr<QuestItem> item_;
  loom::PositionsPath path_;
  loom::PositionsPathMotion motion_;
};

}  // namespace quern::fern_hollow
