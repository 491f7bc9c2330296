#pragma once
// Animation files from a small text description: one command a line, blanks between fields,
// '#' starting a comment. Commands after `object`, `camera` or `named` describe that node until
// the next of those three.
//
//   animation VERSION              layout of the ".a3d" (0 to 7; 7 when not given)
//   sounds VERSION                 also write a ".snd" in that layout (0 to 3)
//   loop 0|1                       the animation repeats
//   untransformed 0|1              drawn through the device's transform
//   extra A B                      the two extra values
//   fog DENSITY AARRGGBB           an enabled fog
//   object NAME                    a new scene object
//     quad X Y WIDTH HEIGHT TEXTURE  a static textured quad over the screen rectangle
//     sprite TEXTURE               a sprite; its frames follow
//     frame NAME U0 V0 U1 V1 WIDTH HEIGHT X Y   one sprite frame
//     frame_key TIME INDEX         the frame shown from that time on
//     visibility TIME VALUE        a key of the object's visibility
//     alpha TIME VALUE             a key of the material's opacity
//     colour RED GREEN BLUE        the diffuse colour, 0 to 255
//     draw_mode MODE | depth_bias N | link NAME
//     share_transform OBJECT       the position, rotation and scale tracks of an earlier object
//   camera NAME                    a new camera
//     viewport LEFT TOP RIGHT BOTTOM | fov ANGLE | planes NEAR FAR | orthographic 0|1
//   named NAME                     a new named transformation
//   switch TIME CAMERA             the camera shown from that time on
//   sound NAME START [STOP [LOOPING FADE_IN]]
// Placement, for objects, cameras and named transformations alike:
//   place X Y Z                    the position without keys
//   position TIME X Y Z | rotation TIME X Y Z W | scale TIME X Y Z   keys
// Keyed controllers run over the span of their keys.
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "animation/animation.h"

namespace a3d_build {

struct Description {
  std::shared_ptr<quern::loom::a3d::Animation> animation = std::make_shared<quern::loom::a3d::Animation>();
  int32_t version = 7;
  // No sound list below 0.
  int32_t sound_version = -1;
};

// Throws std::runtime_error naming the line for anything it cannot take.
Description parse_description(std::istream& in);

// Whole files, stream header first.
std::string animation_file(const Description& description);
std::string sound_list_file(const Description& description);

// Writes base + ".a3d" and, when the description has sounds, base + ".snd". Throws
// std::runtime_error when a file cannot be written.
void write_files(const Description& description, const std::string& base);

}  // namespace a3d_build
