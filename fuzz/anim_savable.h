#pragma once
// A scene node for the animation fuzz target: its controller list and a list of shared key
// tracks of every kind, with the factories the readers need (the library registers none).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/controlled_obj.h"
#include "animation/object.h"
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

// Scene object records one after the other, as an animation file holds them (at most 16).
struct Scene {
  std::vector<std::unique_ptr<quern::loom::a3d::Object>> objects;

  void read(quern::io::IStream& s);
  // Updates every part of every object at a few times and asks for what the renderer draws.
  void exercise();
};

// A whole animation file, then brought to a few times and asked how long it plays.
struct AnimationFile {
  quern::loom::a3d::Animation animation;

  void read(quern::io::IStream& s) { quern::loom::a3d::read_animation(s, animation); }
  void exercise();
};

// A sound list into an animation.
struct SoundListFile {
  quern::loom::a3d::Animation animation;

  void read(quern::io::IStream& s) { quern::loom::a3d::read_sound_list(s, animation); }
};

// A current object with a mesh, a morph, two maps and controllers on every part, then an old
// sprite object that converts its frames.
std::string sample_scene();

// A node with a linear transformation controller listed twice, a discrete one, and a track of
// each kind.
std::unique_ptr<Node> sample_node();

}  // namespace fuzz_anim
