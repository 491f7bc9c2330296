#pragma once
// A short-lived animation: updated each frame, optionally drawn, and dropped by its list once
// it has finished.
#include "q/io/object.h"

namespace Loom {
class Graphics;
}

namespace quern::fern_hollow {

class Controller : public io::Object {
 public:
  Controller() = default;

  // Version 0, then the finished flag as one byte.
  void write(io::OStream& stream) const override;
  void read(io::IStream& stream) override;
  ~Controller() override = default;
  virtual void update(float seconds) = 0;
  virtual void draw(Loom::Graphics* g) {}

  void finish() { finished_ = true; }
  bool is_finished() const { return finished_; }

 private:
  bool finished_ = false;
};

}  // namespace quern::fern_hollow
