#include "animation/controlled_obj.h"

#include "animation/registration.h"

#include <cstdint>

#include "q/io/boost_registry.h"
#include "q/io/clone.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "q/io/registry.h"

namespace quern::g {

ControlledObjMixin::ControlledObjMixin(const ControlledObjMixin& source, ControlledObj* owner) {
  for (const ControllerPtr& controller : source.controllers_)
    add_controller(copy_shared(controller), owner);
}

ControlledObjMixin::~ControlledObjMixin() = default;

void ControlledObjMixin::remove_controller(const Controller* controller) {
  for (auto it = controllers_.begin(); it != controllers_.end(); ++it) {
    if (it->get() == controller) {
      controllers_.erase(it);
      return;
    }
  }
}

ControlledObjMixin::Controllers::iterator ControlledObjMixin::add_controller(const ControllerPtr& controller,
                                                                             ControlledObj* owner) {
  if (controller) controller->set_target(owner);
  return controllers_.insert(controllers_.begin(), controller);
}

void ControlledObjMixin::update_controllers(float time, ControlledObj* owner) {
  for (auto it = controllers_.begin(); it != controllers_.end();) {
    const ControllerPtr& controller = *it;
    if (!controller) {
      ++it;
    } else if (controller->finished()) {
      it = controllers_.erase(it);
    } else {
      // Held while it runs: an update may remove its own entry.
      ControllerPtr running = controller;
      ++it;
      running->set_target(owner);
      running->update(time);
    }
  }
}

void ControlledObjMixin::write_controllers(io::OStream& stream) const {
  const uint32_t count = static_cast<uint32_t>(controllers_.size());
  stream.write_int32(&count);
  for (const ControllerPtr& controller : controllers_) {
    stream.write_object(controller.get(), false);
    if (stream.state() & io::Stream::fail) return;
  }
}

void ControlledObjMixin::read_controllers(io::IStream& stream) {
  // The records name their classes: the factories must exist before the first one is read.
  loom::a3d::register_animation_classes();
  uint32_t count = 0;
  stream.read_int32(&count);
  if (stream.state() & io::Stream::fail) return;
  io::stream::BoostRegistry& owners = *stream.boost_registry();
  for (uint32_t i = 0; i < count; ++i) {
    Controller* controller = io::read_object_as<Controller>(stream);
    ControllerPtr entry;
    if (controller && stream.last_made_()) {
      // Owned by the list from now on: no count block may take it a second time.
      stream.ensure_registry().count_object_(stream.last_key_());
      entry.reset(controller);
      owners.add(controller, entry, Ptr<Controller>());
    } else if (controller) {
      // A controller listed twice in one stream: its first reading owns it.
      entry = owners.find_shared<Controller>(controller);
      if (!entry) {
        stream.add_state(io::Stream::fail);
        return;
      }
    }
    // A controller that failed part way keeps what it read and stays with its list.
    if (entry || !(stream.state() & io::Stream::fail)) controllers_.push_back(entry);
    if (stream.state() & io::Stream::fail) return;
  }
}

ControlledObj::ControlledObj(const ControlledObj& other) : io::Object(other), ControlledObjMixin(other, this) {}

ControlledObj::~ControlledObj() = default;

void ControlledObj::write(io::OStream& stream) const { write_controllers(stream); }

void ControlledObj::read(io::IStream& stream) { read_controllers(stream); }

ControlledObjMixin::Controllers::iterator ControlledObj::add_controller(const ControllerPtr& controller) {
  return ControlledObjMixin::add_controller(controller, this);
}

void ControlledObj::update(float time) { update_controllers(time, this); }

}  // namespace quern::g
