/*
 * Carries out the helper's work: hitting bugs, gathering products from the ground or from plants,
 * watering, and wandering. A task plans its path when built, and Helper walks that path and
 * empties it. Gathering and watering wait for the empty path as the sign of arrival, while an
 * attack strikes as soon as the bug is in range. Running out of reasons to go on, such as a
 * missing path or a product already gathered, shows in is_finished, which the chooser asks after
 * each update. The update methods test it too before they touch the game.
 */
#include "game/farm/helper_tasks.h"

#include <cmath>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/bug.h"
#include "game/farm/direction.h"
#include "game/farm/farm.h"
#include "game/farm/gather_product_effect_controller.h"
#include "game/farm/helper.h"
#include "game/farm/product.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/game.h"
#include "game/screens/resource_manager.h"

namespace quern::fern_hollow {

namespace {
// How far from a target a free cell to stand on may lie. The target's own cell may well be taken,
// by a mark for instance.
constexpr int32_t kPlanRings = 3;
constexpr int kWanderTries = 20;
// A bug that walked further than this from where the path was planned is followed anew.
constexpr float kReplanDistance = 30.0f;

std::shared_ptr<Loom::Image> helper_icon(const char* name) {
  return ResourceManager::instance()->get_image("helper", std::string("data/bugs/helper/") + name);
}

// Falls back to 1 without a farm or game, which leaves the walking speed as it is.
float skill_factor(Farm* farm, const char* key) {
  Game* game = farm ? farm->game() : nullptr;
  return game ? game->skills().factor(key) : 1.0f;
}

// Cuts the fractions off instead of rounding.
WayMap::NodeIndex cell_of(const WayMap& grid, const math::Point2<float>& point) {
  return grid.cell_at(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
}

float distance_between(const math::Point2<float>& a, const math::Point2<float>& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

math::Point2<int> as_point(const WayMap::NodeIndex& cell) { return {cell.x, cell.y}; }

WayMap::NodeIndex ridge_cell(const WayMap& grid, const Ridge& ridge) {
  return grid.cell_at(ridge.position()->x, ridge.position()->y);
}
}  // namespace

// False means no way to the target: either no free cell lies near it, which leaves the path empty,
// or the search between the cells fails. Marks still on the grid count, so callers lift those that
// would be in the way.
bool plan_helper_path(std::list<WayMap::NodeIndex>& path, const WayMap& grid, const WayMap::NodeIndex& from,
                      const WayMap::NodeIndex& target) {
  WayMap::NodeIndex free_cell;
  if (!find_free_cell_near(grid, target, kPlanRings, free_cell)) {
    path.clear();
    return false;
  }
  return find_path(path, grid, from, free_cell);
}

// --- attack ---

HelperTargetAttackBug::HelperTargetAttackBug(Farm* farm, const WayMap::NodeIndex& from, const boost::shared_ptr<Bug>& bug)
    : farm_(farm), bug_(bug), icon_(helper_icon("attack_icon")) {
  plan_(from);
}

void HelperTargetAttackBug::plan_(const WayMap::NodeIndex& from) {
  const WayMap& grid = farm_->way_map();
  failed_ = !plan_helper_path(path, grid, from, cell_of(grid, bug_->position()));
  // Recorded even when planning fails; the distance the bug has moved is measured from here.
  planned_at_ = bug_->position();
}

bool HelperTargetAttackBug::is_finished() { return failed_ || bug_->is_finished(); }

float HelperTargetAttackBug::speed() { return skill_factor(farm_, "helper_attack_speed"); }

void HelperTargetAttackBug::update(float /*seconds*/) {
  Game* game = farm_->game();
  Helper* helper = game ? game->helper() : nullptr;
  if (!helper) return;
  WayMap& grid = farm_->way_map();
  if (distance_between(bug_->position(), planned_at_) > kReplanDistance) {
    // A walking helper is between two cells, so the new path starts at the cell it is heading for,
    // not at the one behind it.
    const WayMap::NodeIndex from = path.empty() ? cell_of(grid, helper->position()) : path.front();
    // Both marks come off for the search, or they could block its start and its goal. They are
    // restored afterwards, the helper's last of all, since it goes round the first cell of the new
    // path.
    helper->release_mark();
    bug_->release_mark();
    plan_(from);
    bug_->update_mark();
    helper->mark();
  }
  const float d = distance_between(bug_->position(), helper->position());
  // The path need not be empty: the helper can strike while still walking. A bug exactly at the
  // range counts as reached. The finished test keeps a bug that is already done from being hit and
  // rewarded again.
  if (helper->attack_range() < d || is_finished() || !helper->can_attack()) return;
  const WayMap::NodeIndex own = cell_of(grid, helper->position());
  const WayMap::NodeIndex target = cell_of(grid, bug_->position());
  // Within one cell there is no direction to take, and the facing stays.
  if (own != target) helper->set_direction(direction_between(as_point(own), as_point(target)));
  helper->restart_attack_cooldown();
  // The skill factor multiplies the helper's own power: a factor of 1.2 and a boosted attack of 2
  // give a hit of 2.4.
  bug_->take_hit(game->skills().factor("helper_attack") * helper->attack_power());
  // True here only through the hit just made, as finished bugs were turned away above; so the
  // event and the experience come once per bug.
  if (bug_->is_finished()) {
    game->game_events().bug_die(bug_.get());
    game->add_exp(bug_->exp());
  }
}

// --- a product on the ground ---

HelperTargetGatherProduct::HelperTargetGatherProduct(Farm* farm, const WayMap::NodeIndex& from,
                                                     const WayMap::NodeIndex& product_cell,
                                                     const boost::shared_ptr<Product>& product,
                                                     const boost::shared_ptr<Vegetation>& vegetation,
                                                     const math::Point2<int>& start)
    : farm_(farm), product_(product), vegetation_(vegetation), start_(start), icon_(helper_icon("product_icon")) {
  path_found_ = plan_helper_path(path, farm_->way_map(), from, product_cell);
}

// The product can be gathered by other means, or its limit reached, while the helper is on its
// way; the walk then ends early.
bool HelperTargetGatherProduct::is_finished() {
  return !path_found_ || product_->gathered() || product_->limit_reached(*farm_->game());
}

float HelperTargetGatherProduct::speed() { return skill_factor(farm_, "helper_product_speed"); }

void HelperTargetGatherProduct::update(float /*seconds*/) {
  // Once the product is marked as gathered below, this test stops a second run from storing it
  // again.
  if (!path.empty() || is_finished()) return;
  Game& game = *farm_->game();
  // The farm takes the flying product off the field at its next step.
  product_->set_gathered(true);
  // The flight starts from the point noted when the task was made.
  farm_->controllers().add(boost::make_shared<GatherProductEffectController>(start_, product_, farm_));
  game.game_events().product_harvest(vegetation_.get(), product_.get());
  game.add_item(product_);
  product_->apply_bonuses(game);
  farm_->product_storage().refresh_fill();
}

// --- the products on a plant ---

namespace {
// A static inside a function, built at first use, so it does not depend on the order in which
// global objects are set up.
std::unique_ptr<Product>& plain_product_slot() {
  static std::unique_ptr<Product> product;
  return product;
}
}  // namespace

// One shared instance, made on demand, which the chooser also uses for its limit test. After a
// reset the next call makes a new one, so a reference must not be kept across a reset.
Product& HelperTargetGatherProductOnVegetation::plain_product() {
  std::unique_ptr<Product>& product = plain_product_slot();
  if (!product) product = std::make_unique<Product>();
  return *product;
}

void HelperTargetGatherProductOnVegetation::reset_plain_product() { plain_product_slot().reset(); }

// The farm is found through the plant's ridge. Without a ridge or farm no path is planned, and
// path_found_ is not assigned here.
HelperTargetGatherProductOnVegetation::HelperTargetGatherProductOnVegetation(
    const WayMap::NodeIndex& from, const boost::shared_ptr<Vegetation>& vegetation)
    : vegetation_(vegetation), icon_(helper_icon("product_icon")) {
  Ridge* ridge = vegetation_->ridge();
  farm_ = ridge ? ridge->farm() : nullptr;
  if (farm_) path_found_ = plan_helper_path(path, farm_->way_map(), from, ridge_cell(farm_->way_map(), *ridge));
}

bool HelperTargetGatherProductOnVegetation::is_finished() {
  // A plant taken off its ridge since (sold, or the ridge put away) has nothing left to give.
  return !path_found_ || vegetation_->is_removed() || vegetation_->is_withered() || !vegetation_->has_products() ||
         plain_product().limit_reached(*farm_->game());
}

float HelperTargetGatherProductOnVegetation::speed() { return skill_factor(farm_, "helper_product_speed"); }

void HelperTargetGatherProductOnVegetation::update(float /*seconds*/) {
  if (!path.empty() || is_finished()) return;
  Game& game = *farm_->game();
  // A copy: each product leaves the plant's list as it is taken.
  const std::list<boost::shared_ptr<Product>> products = vegetation_->products().products();
  for (const boost::shared_ptr<Product>& product : products) {
    // Asked anew for each product, because those taken earlier in the loop may have used up the
    // room. A product passed over stays on the plant.
    if (product->limit_reached(game)) continue;
    product->set_gathered(true);
    game.add_exp(product->exp());
    farm_->controllers().add(boost::make_shared<GatherProductEffectController>(product->position(), product, farm_));
    game.game_events().product_harvest(vegetation_.get(), product.get());
    game.add_item(product);
    product->apply_bonuses(game);
    // The copied list still holds the product, so it outlives its removal from the plant.
    vegetation_->products().remove_product(product.get());
  }
  // Once for the whole harvest, after the last product is stored.
  farm_->product_storage().refresh_fill();
}

// --- watering ---

HelperTargetPourVegetation::HelperTargetPourVegetation(Farm* farm, const WayMap::NodeIndex& from, Ridge* ridge)
    : farm_(farm), ridge_(ridge), icon_(helper_icon("pour_icon")) {
  // The ridge is kept as a plain pointer, not owned, and has to outlive the task.
  path_found_ = plan_helper_path(path, farm_->way_map(), from, ridge_cell(farm_->way_map(), *ridge_));
}

bool HelperTargetPourVegetation::is_finished() {
  // The plant can vanish while the helper walks, so its presence is tested before its need for
  // water.
  return !path_found_ || !ridge_->vegetation() || !ridge_->vegetation()->needs_water();
}

float HelperTargetPourVegetation::speed() { return skill_factor(farm_, "helper_pour_speed"); }

// Repeats on each update after arrival until the plant no longer needs water, which also finishes
// the task.
void HelperTargetPourVegetation::update(float /*seconds*/) {
  if (!path.empty() || is_finished()) return;
  ridge_->vegetation()->pour(false);
}

// --- wandering ---

HelperTargetWalk::HelperTargetWalk(Farm* farm, const WayMap::NodeIndex& from) : farm_(farm) {
  const WayMap& grid = farm_->way_map();
  WayMap::NodeIndex goal;
  // Without a way there the path stays empty and the wander is over at once.
  if (draw_free_cell(grid, kWanderTries, goal)) find_path(path, grid, from, goal);
}

// --- factories ---

HelperTarget* make_walk_task(Farm* farm, const WayMap::NodeIndex* from) { return new HelperTargetWalk(farm, *from); }

// Returns a new object that the caller must own; the chooser puts it into a unique_ptr at once.
// The start cell comes by pointer and is read only when the factory is called, while the product's
// cell is a copy.
HelperTarget* make_gather_product_task(Farm* farm, const WayMap::NodeIndex* from, WayMap::NodeIndex product_cell,
                                       const boost::shared_ptr<Product>& product,
                                       const boost::shared_ptr<Vegetation>& vegetation, math::Point2<int> start) {
  return new HelperTargetGatherProduct(farm, *from, product_cell, product, vegetation, start);
}

HelperTarget* make_gather_on_vegetation_task(const WayMap::NodeIndex* from, const boost::shared_ptr<Vegetation>& vegetation) {
  return new HelperTargetGatherProductOnVegetation(*from, vegetation);
}

HelperTarget* make_pour_task(Farm* farm, const WayMap::NodeIndex* from, Ridge* ridge) {
  return new HelperTargetPourVegetation(farm, *from, ridge);
}

// The task shares ownership of the bug, so it can still ask whether the bug is finished after the
// farm has let go of it.
HelperTarget* make_attack_task(Farm* farm, const WayMap::NodeIndex* from, const boost::shared_ptr<Bug>& bug) {
  return new HelperTargetAttackBug(farm, *from, bug);
}

}  // namespace quern::fern_hollow
