#pragma once
// One task of the helper: the walk-grid path from the helper's cell to a free cell beside what
// it works on, the walking factor, the icon shown above the helper and the work done on arrival.
#include <list>
#include <memory>

#include "game/farm/way_map.h"

namespace Loom {
class Image;
}

namespace quern::fern_hollow {

// The kinds override what differs.
class HelperTarget {
 public:
  virtual ~HelperTarget() = default;
  virtual void update(float /*seconds*/) {}
  virtual bool is_finished() { return false; }
  // The walking factor while this task is current.
  virtual float speed() { return 1.0f; }
  // Drawn above the helper; empty for none.
  virtual std::shared_ptr<Loom::Image> icon() { return nullptr; }

  // Front: the next cell to reach; back: the target cell. The helper walks while it is not empty.
  std::list<WayMap::NodeIndex> path;
};

}  // namespace quern::fern_hollow
