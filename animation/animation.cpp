/*
 * Fills an animation from a binary stream, brings its scene to a moment and measures how long it
 * runs. Reading empties the scene, then takes the parts the version provides, testing the stream
 * between them so that a failure ends the work early. Posing updates the objects, lets the camera
 * switch pick the current camera by name, updates that camera and the fog, and remembers the time
 * so that it is not posed twice. Replacing the scene must therefore reset the remembered times.
 * Sound lists come from their own stream and are added to the sounds already present.
 */
#include "animation/animation.h"

#include "animation/registration.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ptr_io.h"
#include "q/scope_profiler.h"
#include "animation/stream_failed.h"

namespace quern::loom::a3d {

namespace {

// The name version-2 files give their one camera.
constexpr char kFirstCameraName[] = "camera_1";

// The earliest begin and latest end of the ranges that have a length.
struct RangeSpan {
  // Starts at the largest finite float so that the first counted begin replaces it. `play_time`
  // compares with this exact value to see that nothing was counted.
  float begin = 3.4028235e38f;
  // The smallest positive normal float: the span's end before any range counted.
  float end = 1.1754944e-38f;

  void add(float range_begin, float range_end) {
    // A range without length leaves the span alone: (5, 5) changes nothing, while (0, 2) and (1,
    // 4) together give 0 to 4.
    if (range_begin == range_end) return;
    if (range_begin < begin) begin = range_begin;
    if (range_end > end) end = range_end;
  }
  void add(const quern::g::Controller& controller) { add(controller.range_begin(), controller.range_end()); }
  void add(const quern::g::ControlledObjMixin& owner) {
    for (const auto& controller : owner.controllers())
      if (controller) add(*controller);
  }
};

// A signed count, then that many names each followed by the entry `read` takes; ends at the
// first failure.
template <class Read>
void read_named_entries(io::IStream& stream, Read read) {
  int32_t count = 0;
  stream.read_int32(&count);
  for (int32_t i = 0; i < count && !failed(stream); ++i) {
    std::string name;
    stream.read_string(name);
    // A name that failed to read must not reach `read`, which may add a map entry under it.
    if (failed(stream)) return;
    read(name);
  }
}

// The record has its own version, separate from that of the list: 1 holds the name, 2 adds start
// and flags, 3 adds stop. Fields an older record lacks keep their defaults. Failures are not
// tested here, so the caller must check the stream before using the record.
void read_sound_record(io::IStream& stream, Animation::SoundInfo& sound) {
  int32_t version = 0;
  stream.read_int32(&version);
  stream.read_string(sound.name);
  if (version > 1) {
    stream.read_int32(&sound.start);
    stream.read_int8(&sound.looping);
    stream.read_int8(&sound.fade_in);
  }
  if (version > 2) stream.read_int32(&sound.stop);
}

std::shared_ptr<Animation::SoundInfo> named_sound(const std::string& name, float start) {
  auto sound = std::make_shared<Animation::SoundInfo>();
  sound->name = name;
  sound->start = start;
  return sound;
}

// The two oldest layouts: (start, name) or (start, record) pairs, ordered by start; a start
// given twice keeps its first entry.
void read_started_sounds(io::IStream& stream, Animation& animation, bool records) {
  int32_t count = 0;
  stream.read_int32(&count);
  std::map<float, std::string> by_start;
  for (int32_t i = 0; i < count && !failed(stream); ++i) {
    float start = 0;
    stream.read_int32(&start);
    // Only the record's name is used. Its own start, stop and flags are read to get past them, and
    // the start stored before the record counts.
    Animation::SoundInfo record;
    if (records)
      read_sound_record(stream, record);
    else
      stream.read_string(record.name);
    // Leaves the loop but not the function, so pairs read before the failure still reach the
    // animation.
    if (failed(stream)) break;
    // `emplace` does not overwrite: (2, a), (0.5, b), (2, c) become b at 0.5 and a at 2.
    by_start.emplace(start, record.name);
  }
  for (const auto& [start, name] : by_start) animation.sounds.push_back(named_sound(name, start));
}

}  // namespace

Animation::Animation() = default;

Animation::~Animation() = default;

// Chunks hold plain pointers to materials and objects, so they must go whenever the object list is
// replaced.
void Animation::reset_render_chunks() {
  render_chunks.clear();
  render_chunks_ut.clear();
  chunks_time = -1.0f;
  chunks_ut_time = -1.0f;
  scene_time = -1.0f;
}

void Animation::load_textures(AnimationLoaderBase& loader, const std::string& folder, int message_mode) {
  ScopeProfiler scope("Animation::load_textures");
  for (const ObjectPtr& object : objects)
    if (object) object->material().load_textures(loader, folder, message_mode);
}

bool Animation::set_texture(const std::string& name, const std::shared_ptr<Loom::Image>& image) {
  ScopeProfiler scope("Animation::set_texture()");
  bool taken = false;
  // Every map is offered the image, not only the first that takes it.
  for (const ObjectPtr& object : objects)
    if (object && object->material().set_texture(name, image)) taken = true;
  return taken;
}

// The heap storage of cameras, tracks, chunks and sounds is not counted.
size_t Animation::memory_size() const {
  size_t size = sizeof(Animation);
  for (const ObjectPtr& object : objects)
    if (object) size += object->memory_size();
  return size;
}

void Animation::set_time(float time) {
  ScopeProfiler scope("a3d::Animation::set_time");
  // A scene changed without `reset_render_chunks` keeps its old pose when asked for the same time.
  if (time == scene_time) return;
  for (const ObjectPtr& object : objects) {
    if (!object) continue;
    // The object goes first because its visibility at this time decides whether the rest is
    // updated.
    object->update(time);
    if (object->visibility() <= 0) continue;
    Material& material = object->material();
    material.update(time);
    // An object that fails this test keeps the transform and morph of an earlier time, so those
    // values fit the scene time only for objects that pass.
    if (material.alpha() > 0 && material.diffuse_map().texture()) {
      object->transform().update(time);
      object->morph().update(time);
    }
  }
  if (camera_switch) {
    const std::string name = camera_switch->value_at(time);
    if (name != current_camera_name) {
      const auto found = cameras.find(name);
      // A name the map lacks leaves no current camera. The name is stored all the same, so the map
      // is searched again only when the switch gives another one.
      current_camera = found != cameras.end() ? found->second.get() : nullptr;
      current_camera_name = name;
    }
  }
  if (current_camera) current_camera->update(time);
  if (fog.enabled()) fog.update(time);
  scene_time = time;
}

// Walks the whole scene on every call; the result is not kept.
float Animation::play_time() const {
  ScopeProfiler scope("Animation::play_time()");
  RangeSpan span;
  for (const ObjectPtr& object : objects) {
    if (!object) continue;
    span.add(object->transform());
    const Material& material = object->material();
    span.add(material);
    span.add(material.diffuse_map());
    span.add(material.second_map());
    span.add(*object);
    span.add(object->morph());
  }
  span.add(fog);
  for (const auto& entry : named_transformations) span.add(entry.second);
  if (camera_switch) {
    span.add(camera_switch->start_time(), camera_switch->end_time());
    const auto& keys = camera_switch->keys();
    if (!keys.empty()) {
      // Only the camera named by the last key counts. The tracks of cameras named by earlier keys
      // alone do not lengthen the play time.
      const auto found = cameras.find(keys.rbegin()->value);
      if (found != cameras.end() && found->second) {
        span.add(found->second->transform());
        span.add(*found->second);
      }
    }
  }
  // A bound still at its starting value means that no range with a length ended after zero: a lone
  // range from -2 to 0 gives 0 as well.
  if (span.end == 1.1754944e-38f || span.begin == 3.4028235e38f) return 0.0f;
  // The end is the answer, not the length: a single range from 3 to 10 gives 10.
  return span.end;
}

void read_animation(io::IStream& stream, Animation& animation) {
  register_animation_classes();
  animation.cameras.clear();
  animation.camera_switch.reset();
  // This points into the map emptied above and would otherwise dangle.
  animation.current_camera = nullptr;
  // With the camera goes the name it was chosen by, or a switch naming the same camera again
  // would never look it up.
  animation.current_camera_name.clear();
  animation.objects.clear();
  animation.named_transformations.clear();
  animation.sounds.clear();
  animation.reset_render_chunks();

  int32_t version = 0;
  uint32_t count = 0;
  stream.read_int32(&version);
  stream.read_int32(&count);
  if (failed(stream)) return;
  if (version > 7) version = 7;
  // Each object is listed before it is read; a count beyond the data ends at the first failure.
  for (uint32_t i = 0; i < count; ++i) {
    auto object = std::make_shared<Object>();
    animation.objects.push_back(object);
    read_a3d_object(stream, *object);
    if (failed(stream)) return;
  }
  // What follows the objects grows with the version: 1 adds the tracks, 2 one optional camera, 3
  // named cameras and their switch instead, 4 the drawing path, 6 the extra values, 7 the fog.
  // Version 5 reads like 4.
  if (version >= 1) {
    read_named_entries(stream, [&animation, &stream](const std::string& name) {
      quern::g::TransformationController& entry = animation.named_transformations[name];
      // A name given twice finds the earlier track here, so it is reset before reading and the
      // last one wins.
      entry = quern::g::TransformationController();
      entry.read(stream);
    });
    if (failed(stream)) return;
  }
  animation.current_camera = nullptr;
  if (version == 2) {
    bool has_camera = false;
    stream.read_int8(&has_camera);
    if (failed(stream)) return;
    if (has_camera) {
      Animation::CameraPtr camera(new Camera);
      animation.cameras[kFirstCameraName] = camera;
      camera->read(stream);
      if (failed(stream)) return;
      // A switch with one key lets `set_time` find this camera the same way as in later versions.
      // Its start and end are both 0, so the switch itself adds nothing to the play time.
      if (!animation.camera_switch) animation.camera_switch.reset(new Animation::CameraSwitch);
      quern::g::DiscreteKey<std::string> key;
      key.value = kFirstCameraName;
      key.time = 0.0f;
      animation.camera_switch->insert(key);
      animation.camera_switch->set_start_time(key.time);
      animation.camera_switch->set_end_time(0.0f);
    }
  }
  if (version >= 3) {
    read_named_entries(stream, [&animation, &stream](const std::string& name) {
      Animation::CameraPtr camera;
      io::read_ptr(stream, camera);
      if (!failed(stream)) animation.cameras[name] = camera;
    });
    if (failed(stream)) return;
    io::read_ptr(stream, animation.camera_switch);
    if (failed(stream)) return;
  }
  if (version >= 4) stream.read_int8(&animation.render_untransformed);
  animation.chunks_time = -1.0f;
  if (version >= 6) {
    stream.read_int32(&animation.extra_values[0]);
    stream.read_int32(&animation.extra_values[1]);
  } else {
    // Puts the default back, so that a reload does not keep the values of the file before.
    animation.extra_values[0] = animation.extra_values[1] = -1;
  }
  if (failed(stream)) return;
  if (version >= 7)
    read_fog(stream, animation.fog);
  else
    animation.fog.set_enabled(false);
}

void read_sound_list(io::IStream& stream, Animation& animation) {
  int32_t version = 0;
  stream.read_int32(&version);
  if (failed(stream)) return;
  // Versions 0 and 1 pair a start with a name or a record; later ones store whole records, which
  // keep their file order.
  if (version <= 1) {
    read_started_sounds(stream, animation, version == 1);
  } else {
    // Version 2 stores a vector; later ones a plain count.
    uint32_t count = 0;
    if (version == 2) {
      count = io::detail::read_count(stream, true);
    } else {
      int32_t stored = 0;
      stream.read_int32(&stored);
      // A negative count is dropped before the cast, since -1 would become 4294967295.
      if (stored > 0) count = static_cast<uint32_t>(stored);
    }
    for (uint32_t i = 0; i < count && !failed(stream); ++i) {
      auto sound = std::make_shared<Animation::SoundInfo>();
      read_sound_record(stream, *sound);
      // A half-read record is not listed; the complete ones before it stay.
      if (failed(stream)) break;
      animation.sounds.push_back(sound);
    }
  }
  if (failed(stream)) return;
  stream.read_int8(&animation.loop);
}

}  // namespace quern::loom::a3d
