#pragma once
// A scene node for the animation fuzz target: its controller list and a list of shared key
// tracks of every kind, with the factories the readers need (the library registers none).
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/controlled_obj.h"
#include "q/io/object.h"
#include "q/io/ptr.h"

namespace fuzz_anim {

struct Node : quern::g::ControlledObj {
  std::vector<quern::Ptr<quern::io::Object>> tracks;

  void write(quern::io::OStream& s) const override;
  // The controllers, a track count and at most 64 track pointers.
  void read(quern::io::IStream& s) override;
  // Updates the controllers and asks every track for values, as playback would.
  void exercise();
};

// A node with a linear transformation controller listed twice, a discrete one, and a track of
// each kind.
std::unique_ptr<Node> sample_node();

}  // namespace fuzz_anim
