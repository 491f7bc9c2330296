#pragma once
// What the helper is doing: its current task, which holds the walk-grid path the helper follows,
// and the whistle state that bars the task kind it was doing for a while. The choice of a new
// task from the farm's state joins this class with the task kinds.
#include <cstdint>
#include <list>
#include <memory>

#include "game/farm/way_map.h"
#include "q/stopwatch.h"

namespace Loom {
class Image;
}

namespace quern::fern_hollow {

class Helper;

// One task of the helper; the kinds override what differs.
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

class HelperTaskChooser {
 public:
  // The kind codes of the tasks; kNoKind for a wander or nothing.
  static constexpr int32_t kNoKind = 4;

  explicit HelperTaskChooser(Helper* helper) : helper_(helper) {}
  HelperTaskChooser(const HelperTaskChooser&) = delete;
  HelperTaskChooser& operator=(const HelperTaskChooser&) = delete;

  // Advances the current task; a finished one is dropped.
  void update(float seconds);
  // Bars the kind last started, pauses the choice and drops the task.
  void whistle();
  void drop_task() { task_.reset(); }
  // The one just replaced is deleted.
  void replace_task(std::unique_ptr<HelperTarget> task) { task_ = std::move(task); }
  HelperTarget* task() const { return task_.get(); }

  int32_t last_kind() const { return last_kind_; }
  int32_t excluded_kind() const { return excluded_kind_; }
  bool whistled() const { return whistled_; }
  const Stopwatch& exclusion_watch() const { return exclusion_watch_; }
  const Stopwatch& whistle_watch() const { return whistle_watch_; }
  Helper* helper() const { return helper_; }

 private:
  int32_t last_kind_ = kNoKind;
  int32_t excluded_kind_ = kNoKind;
  Stopwatch exclusion_watch_;
  bool whistled_ = false;
  Stopwatch whistle_watch_;
  Helper* helper_;
  std::unique_ptr<HelperTarget> task_;
};

}  // namespace quern::fern_hollow
