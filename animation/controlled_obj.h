#pragma once
// Objects driven by controllers: a list of shared controllers, updated front to back, stored
// as a counted list of object records, and copied so that controllers shared inside a copied
// scene stay shared.
#include <list>

#include <boost/shared_ptr.hpp>

#include "animation/controller.h"
#include "q/io/object.h"

namespace quern::g {

class ControlledObjMixin {
 public:
  using ControllerPtr = boost::shared_ptr<Controller>;
  using Controllers = std::list<ControllerPtr>;

  ControlledObjMixin() = default;
  // Copies each controller of the source (one already copied in the running copy is reused)
  // and adds it for `owner`; adding goes to the front, so the copy's list runs in reverse.
  // Empty entries stay empty.
  ControlledObjMixin(const ControlledObjMixin& source, ControlledObj* owner);
  // Shares the other's controllers.
  ControlledObjMixin& operator=(const ControlledObjMixin& other) = default;

  // Removes the first entry that holds the controller; nothing when none does.
  virtual void remove_controller(const Controller* controller);
  virtual ~ControlledObjMixin();

  // Targets the controller at `owner` and puts it at the front, so the one added last is
  // updated first. An empty pointer is added as an empty entry.
  Controllers::iterator add_controller(const ControllerPtr& controller, ControlledObj* owner);

  // One walk front to back: empty entries are skipped, finished controllers are dropped,
  // the others are targeted at `owner` and updated.
  void update_controllers(float time, ControlledObj* owner);

  // A u32 count, then one object record per entry (the null record for an empty one).
  void write_controllers(io::OStream& stream) const;
  // Appends the stored entries in their stored order; a record whose class is unknown gives
  // an empty entry. Stops at the first entry that fails.
  void read_controllers(io::IStream& stream);

  const Controllers& controllers() const { return controllers_; }

 private:
  ControlledObjMixin(const ControlledObjMixin&) = delete;

  Controllers controllers_;
};

// The savable base of every scene object that carries controllers.
class ControlledObj : public io::Object, public ControlledObjMixin {
 public:
  ControlledObj() = default;
  ControlledObj(const ControlledObj& other);
  ControlledObj& operator=(const ControlledObj& other) = default;

  void write(io::OStream& stream) const override;
  void read(io::IStream& stream) override;
  ~ControlledObj() override;

  using ControlledObjMixin::add_controller;
  // Adds a controller that acts on this object.
  virtual Controllers::iterator add_controller(const ControllerPtr& controller);
  // Updates this object's controllers.
  virtual void update(float time);
};

}  // namespace quern::g
