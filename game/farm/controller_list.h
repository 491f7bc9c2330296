#pragma once
// The running controllers of a farm or a screen, in the order they were added. Finished ones
// are no longer drawn and leave the list at the next update.
#include <list>

#include <boost/shared_ptr.hpp>

#include "game/farm/controller.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class ControllerList {
 public:
  using Controllers = std::list<boost::shared_ptr<Controller>>;

  void add(const boost::shared_ptr<Controller>& controller);
  void update(float seconds);
  void draw(Loom::Graphics* g);
  void clear() { controllers_.clear(); }

  // Version 0, then the controllers as object records under their class names: only classes
  // with a stream factory can be saved.
  void write(io::OStream& stream) const;
  void read(io::IStream& stream);

  const Controllers& controllers() const { return controllers_; }

 private:
  Controllers controllers_;
};

}  // namespace quern::fern_hollow
