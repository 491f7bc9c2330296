#pragma once
// What the helper is doing: its current task, which holds the walk-grid path the helper follows,
// and the choice of the next one. The farm offers at most one candidate per kind, the nearest;
// the kinds are weighed by the character's helper skills and drawn in turn, and a wander fills
// in when none wins. A whistle pauses the choice, bars the kind it was doing for a while and
// makes the best other candidate win for certain.
#include <cstdint>
#include <list>
#include <memory>

#include <vector>

#include <boost/function.hpp>

#include "game/farm/helper_target.h"
#include "q/stopwatch.h"

namespace quern::fern_hollow {

class Helper;

// The nearest object of one kind and the bound factory that makes its task.
struct HelperCandidate {
  int32_t kind = 4;
  float distance = 0.0f;
  boost::function<HelperTarget*()> make;
};

// Stable: the higher weight first; on equal weights the nearer; on both, the lower kind as they
// came. `weights` is indexed by kind.
void sort_helper_candidates(std::vector<HelperCandidate>& candidates, const float* weights);

class HelperTaskChooser {
 public:
  // The kind codes of the tasks; kNoKind for a wander or nothing.
  static constexpr int32_t kProductKind = 0;
  static constexpr int32_t kPourKind = 1;
  static constexpr int32_t kAttackKind = 2;
  static constexpr int32_t kNoKind = 4;
  // After a whistle nothing is chosen for this long, and the kind it stopped stays barred longer.
  static constexpr uint64_t kWhistlePauseMs = 750;
  static constexpr uint64_t kExclusionMs = 10000;

  explicit HelperTaskChooser(Helper* helper) : helper_(helper) {}
  HelperTaskChooser(const HelperTaskChooser&) = delete;
  HelperTaskChooser& operator=(const HelperTaskChooser&) = delete;

  // Advances the current task, or chooses one when there is none; a finished one is replaced.
  void update(float seconds);
  void choose();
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
