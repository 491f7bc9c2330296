#pragma once
// The helper's five kinds of task and the factories the chooser binds for its candidates. Each
// task plans its path when it is made: to a free cell within three rings of its target, from the
// helper's cell; a task that finds none is finished at once.
#include <cstdint>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/farm/helper_target.h"
#include "q/math/point2.h"

namespace quern::fern_hollow {

class Bug;
class Farm;
class Game;
class Product;
class Ridge;
class Vegetation;

// Hits a bug while it is in range, following it when it walks off.
class HelperTargetAttackBug : public HelperTarget {
 public:
  HelperTargetAttackBug(Farm* farm, const WayMap::NodeIndex& from, const boost::shared_ptr<Bug>& bug);
  void update(float seconds) override;
  bool is_finished() override;
  float speed() override;
  std::shared_ptr<Loom::Image> icon() override { return icon_; }

  const boost::shared_ptr<Bug>& bug() const { return bug_; }
  bool failed() const { return failed_; }
  const math::Point2<float>& planned_at() const { return planned_at_; }

 private:
  void plan_(const WayMap::NodeIndex& from);

  Farm* farm_;
  boost::shared_ptr<Bug> bug_;
  bool failed_ = true;
  math::Point2<float> planned_at_{0.0f, 0.0f};
  std::shared_ptr<Loom::Image> icon_;
};

// Takes a product lying on the ground.
class HelperTargetGatherProduct : public HelperTarget {
 public:
  // `start` is where the product lies: its flight to the storage begins there.
  HelperTargetGatherProduct(Farm* farm, const WayMap::NodeIndex& from, const WayMap::NodeIndex& product_cell,
                            const boost::shared_ptr<Product>& product, const boost::shared_ptr<Vegetation>& vegetation,
                            const math::Point2<int>& start);
  void update(float seconds) override;
  bool is_finished() override;
  float speed() override;
  std::shared_ptr<Loom::Image> icon() override { return icon_; }

  const boost::shared_ptr<Product>& product() const { return product_; }
  const boost::shared_ptr<Vegetation>& vegetation() const { return vegetation_; }
  bool path_found() const { return path_found_; }
  const math::Point2<int>& start() const { return start_; }

 private:
  Farm* farm_;
  boost::shared_ptr<Product> product_;
  boost::shared_ptr<Vegetation> vegetation_;
  bool path_found_ = false;
  math::Point2<int> start_;
  std::shared_ptr<Loom::Image> icon_;
};

// Empties a plant of everything the storage has room for, bonus products included.
class HelperTargetGatherProductOnVegetation : public HelperTarget {
 public:
  // Held, so a plant taken off its ridge meanwhile is still there to be looked at.
  HelperTargetGatherProductOnVegetation(const WayMap::NodeIndex& from, const boost::shared_ptr<Vegetation>& vegetation);
  void update(float seconds) override;
  bool is_finished() override;
  float speed() override;
  std::shared_ptr<Loom::Image> icon() override { return icon_; }

  Farm* farm() const { return farm_; }
  const boost::shared_ptr<Vegetation>& vegetation() const { return vegetation_; }
  bool path_found() const { return path_found_; }

  // The plain product that asks whether the storage is full, made once per process.
  static Product& plain_product();
  static void reset_plain_product();

 private:
  Farm* farm_ = nullptr;
  boost::shared_ptr<Vegetation> vegetation_;
  bool path_found_ = false;
  std::shared_ptr<Loom::Image> icon_;
};

// Waters the hungry plant of a ridge without using a water item.
class HelperTargetPourVegetation : public HelperTarget {
 public:
  HelperTargetPourVegetation(Farm* farm, const WayMap::NodeIndex& from, Ridge* ridge);
  void update(float seconds) override;
  bool is_finished() override;
  float speed() override;
  std::shared_ptr<Loom::Image> icon() override { return icon_; }

  Ridge* ridge() const { return ridge_; }
  bool path_found() const { return path_found_; }

 private:
  Farm* farm_;
  Ridge* ridge_;
  bool path_found_ = false;
  std::shared_ptr<Loom::Image> icon_;
};

// A wander toward a random free cell; the chooser looks again once its second is over.
class HelperTargetWalk : public HelperTarget {
 public:
  static constexpr float kWanderSeconds = 1.0f;

  HelperTargetWalk(Farm* farm, const WayMap::NodeIndex& from);
  void update(float seconds) override { time_left_ -= seconds; }
  bool is_finished() override { return time_left_ <= 0.0f || path.empty(); }

  float time_left() const { return time_left_; }
  void set_time_left(float seconds) { time_left_ = seconds; }

 private:
  Farm* farm_;
  float time_left_ = kWanderSeconds;
};

// The factories; the helper's cell is read when the task is made.
HelperTarget* make_walk_task(Farm* farm, const WayMap::NodeIndex* from);
HelperTarget* make_gather_product_task(Farm* farm, const WayMap::NodeIndex* from, WayMap::NodeIndex product_cell,
                                       const boost::shared_ptr<Product>& product,
                                       const boost::shared_ptr<Vegetation>& vegetation, math::Point2<int> start);
HelperTarget* make_gather_on_vegetation_task(const WayMap::NodeIndex* from, const boost::shared_ptr<Vegetation>& vegetation);
HelperTarget* make_pour_task(Farm* farm, const WayMap::NodeIndex* from, Ridge* ridge);
HelperTarget* make_attack_task(Farm* farm, const WayMap::NodeIndex* from, const boost::shared_ptr<Bug>& bug);

// To a free cell within three rings of the target; false, with an empty path, when there is none
// or it cannot be reached.
bool plan_helper_path(std::list<WayMap::NodeIndex>& path, const WayMap& grid, const WayMap::NodeIndex& from,
                      const WayMap::NodeIndex& target);

}  // namespace quern::fern_hollow
