#pragma once
// A garden bed on the farm: a rectangle of the field that can hold one vegetation, shown by an
// obstacle drawn beneath everything. An installed ridge occupies its rectangle on the walk grid.
// Its place, size, picture and picture offset are a property group, editable on screen.
#include <cstdint>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class Farm;
class Obstacle;
class RidgeRectangleHolder;
class Vegetation;
class WayMap;

class Ridge {
 public:
  // Every number 0 and empty pointers, for reading a saved one.
  Ridge();
  // Position is the rectangle's centre. Not installed, no vegetation, no holder yet.
  Ridge(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
        const boost::shared_ptr<Obstacle>& obstacle, const std::string& name);
  ~Ridge();
  Ridge(const Ridge&) = delete;
  Ridge& operator=(const Ridge&) = delete;

  // Makes a new property group over the ridge (dropping the previous one) on the farm's
  // location and binds "position", "dimensions", "image" and "image_offset" to the ridge, each
  // applied at once from the stored text or the default. The farm passes its own walk grid and
  // location name.
  void attach(Farm* farm, WayMap& way_map, const std::string& location);

  // Only the flag: whoever installs the ridge occupies its rectangle.
  void set_installed(bool installed) { installed_ = installed; }
  bool installed() const { return installed_; }

  const math::Point2<int>* position() const { return &position_; }
  const math::Dimensions2<int>* dimensions() const { return &dimensions_; }
  Farm* farm() const { return farm_; }
  const boost::shared_ptr<Obstacle>& obstacle() const { return obstacle_; }
  const boost::shared_ptr<Vegetation>& vegetation() const { return vegetation_; }
  const std::string& name() const { return name_; }
  RidgeRectangleHolder* rectangle_holder() const { return rectangle_holder_.get(); }

  void set_vegetation(const boost::shared_ptr<Vegetation>& vegetation) { vegetation_ = vegetation; }
  // The ridge is empty afterwards.
  void remove_vegetation();

  void write(io::OStream& out) const;
  // The farm and the holder are not stored: attach again afterwards.
  void read(io::IStream& in);

 private:
  // The new top-left corner, and the new size keeping the top-left corner.
  void move_(const math::Point2<int>& top_left);
  void resize_(const math::Dimensions2<int>& dimensions);
  void release_obstacle_rect_();
  void occupy_obstacle_rect_();

  Farm* farm_ = nullptr;
  math::Point2<int> position_;
  math::Dimensions2<int> dimensions_;
  boost::shared_ptr<Obstacle> obstacle_;
  boost::shared_ptr<Vegetation> vegetation_;
  std::string name_;
  bool installed_ = false;
  WayMap* way_map_ = nullptr;
  // Last, so its updaters, which call into the ridge, go first.
  std::unique_ptr<RidgeRectangleHolder> rectangle_holder_;
};

}  // namespace quern::fern_hollow
