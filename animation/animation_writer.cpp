/*
 * Puts a scene out as a plain run of fields without tags: the order and width of the writes are
 * the format, so a change here needs the matching change in the reader. write_animation starts
 * with the file version, writes the object records and then the parts that version has room for;
 * an object record nests its mesh, morph, material and transformation. write_sound_list stands
 * apart and picks a record layout for each sound. The caller chooses the file version, while the
 * nested records carry version numbers of their own.
 */
#include "animation/animation_writer.h"

#include "animation/registration.h"
#include "q/io/containers.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace quern::loom::a3d {

namespace {

// Each number opens its record and stands for the exact field order written below, so adding or
// moving a field calls for a new number.
constexpr int32_t kObjectVersion = 7;
constexpr int32_t kMaterialVersion = 6;
constexpr int32_t kMapVersion = 2;
constexpr int32_t kFrameVersion = 2;
constexpr int32_t kMeshVersion = 2;
constexpr int32_t kMorphVersion = 3;

// These helpers take the value by copy, so that literals and getter results have an address to
// hand to the stream.
void write_int(io::OStream& stream, int32_t value) { stream.write_int32(&value); }
void write_word(io::OStream& stream, uint32_t value) { stream.write_int32(&value); }
void write_float(io::OStream& stream, float value) { stream.write_int32(&value); }
void write_bool(io::OStream& stream, bool value) { stream.write_int8(&value); }

void write_point(io::OStream& stream, const math::Vector3<float>& p) {
  write_float(stream, p.x);
  write_float(stream, p.y);
  write_float(stream, p.z);
}

void write_vertices(io::OStream& stream, const std::vector<MeshVertex>& vertices) {
  // A vertex takes seven 32-bit values: a zero word, three for the position, two for uv and one
  // for the colour. If the count cannot be written, the vertices are left out.
  if (!io::detail::write_count(stream, vertices.size())) return;
  for (const MeshVertex& v : vertices) {
    write_word(stream, 0);
    write_point(stream, v.position);
    write_float(stream, v.uv.x);
    write_float(stream, v.uv.y);
    write_word(stream, v.color);
  }
}

void write_indices(io::OStream& stream, const std::vector<uint16_t>& indices) {
  if (!io::detail::write_count(stream, indices.size())) return;
  for (uint16_t index : indices) stream.write_int16(&index);
}

// The oldest sound record that holds the entry's fields.
void write_sound_record(io::OStream& stream, const Animation::SoundInfo& sound, bool name_only) {
  int32_t version = 1;
  if (!name_only) {
    // stop is tested first because version 3 also carries the version 2 fields. A start of 2.5
    // with stop 0 gives version 2; the same sound with stop 4 gives version 3.
    if (sound.stop != 0)
      version = 3;
    else if (sound.start != 0 || sound.looping || sound.fade_in)
      version = 2;
  }
  write_int(stream, version);
  stream.write_string(sound.name);
  if (version > 1) {
    write_float(stream, sound.start);
    write_bool(stream, sound.looping);
    write_bool(stream, sound.fade_in);
  }
  if (version > 2) write_float(stream, sound.stop);
}

}  // namespace

void write_mesh(io::OStream& stream, const Mesh& mesh) {
  write_int(stream, kMeshVersion);
  write_indices(stream, mesh.indices());
  write_vertices(stream, mesh.vertices());
  write_point(stream, mesh.centre());
}

void write_mesh_morph(io::OStream& stream, const MeshMorph& morph) {
  if (morph.targets().empty() && morph.keys().keys().empty() && morph.indices().empty() &&
      morph.controllers().empty()) {
    // The 0 stands where the version would, and nothing follows it, so a reader must stop after
    // this word.
    write_int(stream, 0);
    return;
  }
  write_int(stream, kMorphVersion);
  if (!io::detail::write_count(stream, morph.targets().size())) return;
  for (const MeshMorph::Vertices& target : morph.targets()) write_vertices(stream, target);
  morph.keys().write(stream);
  write_indices(stream, morph.indices());
  // The centres carry a count of their own instead of relying on the number of targets.
  if (!io::detail::write_count(stream, morph.target_centres().size())) return;
  for (const auto& centre : morph.target_centres()) write_point(stream, centre);
  morph.write_controllers(stream);
}

void write_map(io::OStream& stream, const Map& map) {
  write_int(stream, kMapVersion);
  stream.write_string(map.texture_name());
  if (!io::detail::write_count(stream, map.frames().size())) return;
  for (const Map::Frame& frame : map.frames()) {
    write_int(stream, kFrameVersion);
    stream.write_string(frame.name);
    for (float f : frame.uv) write_float(stream, f);
    for (int32_t s : frame.size) write_int(stream, s);
    for (int32_t p : frame.position) write_int(stream, p);
  }
  write_bool(stream, map.wrap_u());
  write_bool(stream, map.wrap_v());
  map.write_controllers(stream);
}

void write_material(io::OStream& stream, const Material& material) {
  write_int(stream, kMaterialVersion);
  write_float(stream, material.alpha());
  write_int(stream, material.draw_mode());
  material.write_controllers(stream);
  const Loom::Color& c = material.diffuse_color();
  // Four words: a 0, then the three channels. The colour's own alpha is not written; the
  // material's alpha already went out as a float above.
  for (int32_t word : {0, static_cast<int32_t>(c.mRed), static_cast<int32_t>(c.mGreen), static_cast<int32_t>(c.mBlue)})
    write_int(stream, word);
  write_bool(stream, material.two_sided());
  write_map(stream, material.diffuse_map());
  write_map(stream, material.second_map());
}

void write_a3d_object(io::OStream& stream, const Object& object) {
  write_int(stream, kObjectVersion);
  write_mesh(stream, object.mesh());
  write_mesh_morph(stream, object.morph());
  write_material(stream, object.material());
  object.transform().write(stream);
  write_int(stream, object.depth_bias());
  stream.write_string(object.link_name());
  stream.write_string(object.name());
  write_int(stream, object.geometry_kind());
  write_float(stream, object.visibility());
  object.write_controllers(stream);
}

void write_fog(io::OStream& stream, const Fog& fog) {
  // read_fog reads this word and discards it; the fields after it follow the order in which
  // read_fog takes them.
  write_int(stream, 0);
  fog.write_controllers(stream);
  write_bool(stream, fog.enabled());
  write_float(stream, fog.density());
  write_word(stream, fog.color().ToInt());
}

void write_animation(io::OStream& stream, const Animation& animation, int32_t version) {
  // Records carry the names the readers know the classes by.
  register_animation_classes();
  write_int(stream, version);
  write_word(stream, static_cast<uint32_t>(animation.objects.size()));
  // Stands in for null pointers, so that the number of records matches the count just written.
  const Object empty;
  for (const Animation::ObjectPtr& object : animation.objects) write_a3d_object(stream, object ? *object : empty);
  if (version >= 1) {
    write_int(stream, static_cast<int32_t>(animation.named_transformations.size()));
    for (const auto& [name, transformation] : animation.named_transformations) {
      stream.write_string(name);
      transformation.write(stream);
    }
  }
  if (version == 2) {
    // With no cameras begin() equals end(), so has_camera is false and the flag is all that is
    // written. A null camera pointer gives the same result.
    auto camera = animation.cameras.find("camera_1");
    if (camera == animation.cameras.end()) camera = animation.cameras.begin();
    const bool has_camera = camera != animation.cameras.end() && camera->second;
    write_bool(stream, has_camera);
    if (has_camera) camera->second->write(stream);
  }
  // From version 3 on the whole camera table and the switch replace the single camera of version
  // 2. Version 5 adds nothing over version 4.
  if (version >= 3) {
    write_int(stream, static_cast<int32_t>(animation.cameras.size()));
    for (const auto& [name, camera] : animation.cameras) {
      stream.write_string(name);
      io::write_ptr(stream, camera);
    }
    io::write_ptr(stream, animation.camera_switch);
  }
  if (version >= 4) write_bool(stream, animation.render_untransformed);
  if (version >= 6) {
    write_int(stream, animation.extra_values[0]);
    write_int(stream, animation.extra_values[1]);
  }
  if (version >= 7) write_fog(stream, animation.fog);
}

void write_sound_list(io::OStream& stream, const Animation& animation, int32_t version) {
  write_int(stream, version);
  const auto& sounds = animation.sounds;
  if (version <= 1) {
    write_int(stream, static_cast<int32_t>(sounds.size()));
    // In versions 0 and 1 the start time stands in front of the sound, and stop, looping and
    // fade_in are not stored. Unlike scene objects, the entries must not be null.
    for (const auto& sound : sounds) {
      write_float(stream, sound->start);
      if (version == 0)
        stream.write_string(sound->name);
      else
        write_sound_record(stream, *sound, true);
    }
  } else {
    // Version 2 counts through write_count and version 3 with a plain 32-bit integer; the records
    // after it are alike.
    if (version == 2)
      io::detail::write_count(stream, sounds.size());
    else
      write_int(stream, static_cast<int32_t>(sounds.size()));
    for (const auto& sound : sounds) write_sound_record(stream, *sound, false);
  }
  write_bool(stream, animation.loop);
}

}  // namespace quern::loom::a3d
