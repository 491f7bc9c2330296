#pragma once
// The base of everything the field draws in depth order (ascending draw_order, stable).
namespace Loom {
class Graphics;
}

namespace quern::fern_hollow {

class VisualObject {
 public:
  virtual ~VisualObject() = default;
  // By convention the screen y of the object's foot, so lower objects cover higher ones.
  virtual int draw_order() = 0;
  virtual void update(float /*seconds*/) {}
  virtual void draw(Loom::Graphics* graphics) = 0;
};

}  // namespace quern::fern_hollow
