/*
 * Decides what the helper does next. Each choice weighs the three kinds of work, collects the
 * nearest object of each kind that the farm has to offer, sorts these and lets each in turn try
 * its weight against a random draw. Candidates carry only a bound factory, so a task is built and
 * its path planned just for the winner. A wander takes over when no candidate wins or the winner
 * turns out to be finished at once. The helper's mark is lifted for the whole choice and set again
 * round the new path at its end.
 */
#include "game/farm/helper_task_chooser.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/bind/bind.hpp>

#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/farm/helper.h"
#include "game/farm/helper_tasks.h"
#include "game/farm/product.h"
#include "game/farm/random_fraction.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/game.h"
#include "src/quern/loom/named_sounds.h"

namespace quern::fern_hollow {

namespace {
// Added to every weight by a whistle, so the first candidate not barred wins for certain.
constexpr float kWhistleWeight = 1.0f;

// Indexed by the kind codes 0 to 2, as is the sound table below; the order of both must follow
// those codes.
const char* const kSkills[3] = {"helper_product", "helper_pour", "helper_attack"};
const char* const kSounds[3] = {"data/sounds/helper_targets_product", "data/sounds/helper_targets_pour",
                                "data/sounds/helper_targets_bug"};

template <typename P>
float distance_to(const math::Point2<float>& from, const math::Point2<P>& to) {
  const float dx = static_cast<float>(to.x) - from.x;
  const float dy = static_cast<float>(to.y) - from.y;
  return std::sqrt(dx * dx + dy * dy);
}

math::Point2<int> rounded(const math::Point2<float>& point) {
  return {static_cast<int>(point.x + 0.5f), static_cast<int>(point.y + 0.5f)};
}
}  // namespace

// With weights 0.3, 0.1, 0.3 and distances 80, 10, 50 for kinds 0, 1, 2 the order becomes 2, 0, 1:
// the near kind 1 still comes last, as distance counts only between equal weights.
void sort_helper_candidates(std::vector<HelperCandidate>& candidates, const float* weights) {
  std::stable_sort(candidates.begin(), candidates.end(), [weights](const HelperCandidate& a, const HelperCandidate& b) {
    const float wa = weights[a.kind];
    const float wb = weights[b.kind];
    if (wa != wb) return wa > wb;
    return a.distance < b.distance;
  });
}

void HelperTaskChooser::update(float seconds) {
  if (task_)
    task_->update(seconds);
  else
    choose();
  // Work done in the update above can finish the task, and its successor is then chosen in the
  // same frame. While a whistle's pause runs there is still no task here, and the second call
  // returns early like the first.
  if (!task_ || task_->is_finished()) choose();
}

void HelperTaskChooser::whistle() {
  // May be kNoKind after a wander; the range test in choose then bars nothing.
  excluded_kind_ = last_kind_;
  whistled_ = true;
  exclusion_watch_.restart(0);
  whistle_watch_.restart(0);
  task_.reset();
}

void HelperTaskChooser::choose() {
  helper_->release_mark();
  // The whistled flag stays set through the pause, so the first choice after it still gets the
  // raised weights.
  if (whistled_ && whistle_watch_.elapsed_ms() < kWhistlePauseMs) return;
  Farm* farm = helper_->farm();
  if (!farm) return;
  Game& game = *farm->game();
  WayMap& grid = farm->way_map();
  const math::Point2<float> at = helper_->position();
  const WayMap::NodeIndex cell = grid.cell_at(static_cast<int32_t>(at.x + 0.5f), static_cast<int32_t>(at.y + 0.5f));
  // The factories are bound to the address of the local cell, so they may be called only before
  // this function returns.
  const boost::function<HelperTarget*()> wander = boost::bind(&make_walk_task, farm, &cell);

  float weights[3];
  // With the default settings, skill level 3 gives 3 * 0.1 + 0.1 = 0.4, and level 0 still leaves
  // 0.1.
  for (int kind = 0; kind < 3; ++kind)
    weights[kind] = static_cast<float>(game.skills().level(kSkills[kind])) * helper_->per_level_skill_prob() +
                    helper_->start_skill_prob();
  if (whistled_) {
    for (float& weight : weights) weight += kWhistleWeight;
    // The raise holds for one choice only.
    whistled_ = false;
  }
  // Has to follow the raise, or the barred kind would get its weight back. The ten seconds run
  // from the whistle and so include the pause.
  if (exclusion_watch_.elapsed_ms() < kExclusionMs && excluded_kind_ >= 0 && excluded_kind_ < 3)
    weights[excluded_kind_] = 0.0f;

  std::vector<HelperCandidate> candidates;
  const float far = std::numeric_limits<float>::max();
  // A limit reached for the plain product rules out both sources, the plants and the products
  // lying on the ground.
  if (farm->has_products_to_gather() && !HelperTargetGatherProductOnVegetation::plain_product().limit_reached(game)) {
    // Starts with no factory; one that is still empty after the loops shows that nothing suitable
    // was found.
    HelperCandidate best{kProductKind, far, {}};
    for (const auto& ridge : farm->ridges()) {
      const boost::shared_ptr<Vegetation>& vegetation = ridge->vegetation();
      if (!vegetation || !vegetation->has_plain_product()) continue;
      const float d = distance_to(at, *ridge->position());
      if (d < best.distance) best = {kProductKind, d, boost::bind(&make_gather_on_vegetation_task, &cell, vegetation)};
    }
    for (FlyingProduct& flying : farm->flying_products()) {
      const boost::shared_ptr<Product>& product = flying.product();
      if (!flying.has_landed() || !product || product->limit_reached(game)) continue;
      const float d = distance_to(at, flying.position());
      // Only a strictly nearer product replaces the best so far, so at equal distance a plant
      // found above keeps its place.
      if (d >= best.distance) continue;
      const WayMap::NodeIndex product_cell =
          grid.cell_at(static_cast<int32_t>(flying.position().x), static_cast<int32_t>(flying.position().y));
      // A copy of the plant the product came from, which the task hands to its harvest event; null
      // when there is no plant. It is made only for a product that becomes the new nearest.
      const boost::shared_ptr<Vegetation> plant =
          flying.vegetation() ? boost::dynamic_pointer_cast<Vegetation>(flying.vegetation()->clone())
                              : boost::shared_ptr<Vegetation>();
      best = {kProductKind, d,
              boost::bind(&make_gather_product_task, farm, &cell, product_cell, product, plant,
                          rounded(flying.position()))};
    }
    if (best.make) candidates.push_back(best);
  }
  if (farm->has_hungry_vegetation()) {
    HelperCandidate best{kPourKind, far, {}};
    for (const auto& ridge : farm->ridges()) {
      if (!ridge->vegetation() || !ridge->vegetation()->needs_water()) continue;
      const float d = distance_to(at, *ridge->position());
      if (d < best.distance) best = {kPourKind, d, boost::bind(&make_pour_task, farm, &cell, ridge.get())};
    }
    if (best.make) candidates.push_back(best);
  }
  if (farm->has_bugs()) {
    HelperCandidate best{kAttackKind, far, {}};
    for (const auto& bug : farm->bugs()) {
      const float d = distance_to(at, bug->position());
      if (d < best.distance) best = {kAttackKind, d, boost::bind(&make_attack_task, farm, &cell, bug)};
    }
    if (best.make) candidates.push_back(best);
  }
  helper_->release_mark();
  sort_helper_candidates(candidates, weights);

  // Stays so for a wander, so that a whistle during one bars no kind.
  last_kind_ = kNoKind;
  std::unique_ptr<HelperTarget> chosen;
  const char* sound = nullptr;
  for (const HelperCandidate& candidate : candidates) {
    // A fresh draw for each candidate: with weights 0.4 and 0.1, draws of 0.6 and 0.05 pass over
    // the first and start the second. A weight of zero cannot beat a draw of zero or more.
    const float r = random_fraction();
    if (weights[candidate.kind] <= r) continue;
    chosen.reset(candidate.make());
    last_kind_ = candidate.kind;
    sound = kSounds[candidate.kind];
    break;
  }

  // The cast gives null without a task. A wander with cells left is kept when nothing won and gets
  // a new stretch of time, so the helper does not turn off in another direction.
  auto* walking = dynamic_cast<HelperTargetWalk*>(task_.get());
  if (walking && !walking->path.empty() && !chosen) {
    walking->set_time_left(HelperTargetWalk::kWanderSeconds);
  } else {
    task_ = chosen ? std::move(chosen) : std::unique_ptr<HelperTarget>(wander());
  }
  // A new task is already finished when, for example, no path led to its target. The sound is
  // played only for work the helper has to walk to.
  if (task_->is_finished())
    task_.reset(wander());
  else if (!task_->path.empty() && sound)
    quern::loom::play_sound(sound, false, true);
  // Last, because the mark goes round the first cell of the path just settled.
  helper_->mark();
}

}  // namespace quern::fern_hollow
