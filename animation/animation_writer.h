#pragma once
// Writes animation files and sound lists in the layouts the readers take, for the build tool
// and the tests. Records shared in memory are written once and referred back to, under keys
// the stream counts out.
#include <cstdint>

#include "animation/animation.h"

namespace quern::io {
class OStream;
}

namespace quern::loom::a3d {

// The animation file after the stream header, in the layout of the given version (0 to 7).
// Scene objects always take their newest record. A version-2 file carries the camera named
// "camera_1" (else the first camera) when there is one.
void write_animation(io::OStream& stream, const Animation& animation, int32_t version);
// The sound list after the stream header, in the layout of the given version (0 to 3). Each
// sound record takes the oldest record version that holds its fields.
void write_sound_list(io::OStream& stream, const Animation& animation, int32_t version);

// The newest records of the parts of a scene object.
void write_a3d_object(io::OStream& stream, const Object& object);
void write_material(io::OStream& stream, const Material& material);
void write_map(io::OStream& stream, const Map& map);
void write_mesh(io::OStream& stream, const Mesh& mesh);
// An empty morph (no targets, keys, indices or controllers) as the one-word record.
void write_mesh_morph(io::OStream& stream, const MeshMorph& morph);
void write_fog(io::OStream& stream, const Fog& fog);

}  // namespace quern::loom::a3d
