#pragma once
// The base of everything the field draws in depth order (ascending draw_order, stable). Each
// object tells its watchers when it goes, so feedback kept about it (the hint layer's bars)
// never reads a freed object.
#include "q/io/vitality.h"

namespace Loom {
class Graphics;
}

namespace quern::fern_hollow {

class VisualObject : public quern::VitalityInformer {
 public:
  ~VisualObject() override = default;
  // By convention the screen y of the object's foot, so lower objects cover higher ones.
  virtual int draw_order() = 0;
  virtual void update(float /*seconds*/) {}
  virtual void draw(Loom::Graphics* graphics) = 0;
};

}  // namespace quern::fern_hollow
