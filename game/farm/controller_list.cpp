/*
 * Runs a list of shared controllers: update steps or drops them, draw skips the finished ones, and
 * write and read carry the list through a stream. A controller that finishes inside its own step
 * stays listed, undrawn, until the next update erases it.
 */
#include "game/farm/controller_list.h"

#include <cstdint>

#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace quern::fern_hollow {

void ControllerList::add(const boost::shared_ptr<Controller>& controller) { controllers_.push_back(controller); }

void ControllerList::update(float seconds) {
  // The end is looked up on each pass and list iterators survive push_back, so a controller added
  // by a running one is reached in this same update.
  for (auto it = controllers_.begin(); it != controllers_.end();) {
    if ((*it)->is_finished()) {
      it = controllers_.erase(it);
      continue;
    }
    (*it)->update(seconds);
    ++it;
  }
}

void ControllerList::draw(Loom::Graphics* g) {
  for (const auto& controller : controllers_)
    if (!controller->is_finished()) controller->draw(g);
}

void ControllerList::write(io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  io::write_range(stream, controllers_.begin(), controllers_.end(), controllers_.size());
}

void ControllerList::read(io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  io::read_list(stream, controllers_);
  // A record of a class this program cannot make reads as an empty pointer.
  controllers_.remove(boost::shared_ptr<Controller>());
}

}  // namespace quern::fern_hollow
