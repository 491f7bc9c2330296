/*
 * Reads animation data from a stream into nodes and scenes, drives whatever came out, and builds
 * well-formed samples of the same data. Once read, an object's exercise method steps it through
 * one shared list of times and discards the answers. The node sample is a graph of live objects
 * with controllers and key tracks, which the node writes and reads itself. The scene sample is put
 * together field by field, the library writing only keys, controllers and transforms, so the order
 * of its calls is the record layout. The factories near the top must exist before a stream names
 * their types.
 */
#include "fuzz/anim_savable.h"

#include <sstream>
#include <string>

#include "animation/cubic_interpolator.h"
#include "animation/interpolator.h"
#include "animation/registration.h"
#include "animation/texture_animation.h"
#include "animation/texture_transformation_controller.h"
#include "animation/transformation_controller.h"
#include "q/io/factory.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace fuzz_anim {

namespace {

using namespace quern::g;
using Vector2f = quern::math::Vector2<float>;
using Vector3f = quern::math::Vector3<float>;
using Quaternionf = quern::math::Quaternion<float>;
using quern::loom::a3d::RgbaF;

using LinearFloat = LinearInterpolator<LinearFloatKey>;
using LinearVector = LinearInterpolator<LinearKey<Vector3f>>;
using LinearRotation = LinearInterpolator<LinearKey<Quaternionf>>;
using LinearColour = LinearInterpolator<LinearKey<RgbaF>>;
using DiscreteFloat = DiscreteInterpolator<DiscreteFloatKey>;
using DiscreteInt = DiscreteInterpolator<DiscreteKey<int32_t>>;
using DiscreteVector = DiscreteInterpolator<DiscreteKey<Vector3f>>;
using DiscreteRotation = DiscreteInterpolator<DiscreteKey<Quaternionf>>;
using DiscreteColour = DiscreteInterpolator<DiscreteKey<RgbaF>>;
using DiscreteText = DiscreteInterpolator<DiscreteKey<std::string>>;
using Spline = CubicInterpolator<Vector2f>;

// Being at namespace scope, these are constructed during static initialization. Each ties a name
// to one concrete type; a read that meets a type without a factory ends in an exception.
quern::Factory<Node, 3> node_factory("struct fuzz_anim::Node");
quern::Factory<TransformationController, 3> linear_pose_factory("fuzz_anim::LinearPose");
quern::Factory<DiscreteTransformationController, 3> discrete_pose_factory("fuzz_anim::DiscretePose");
quern::Factory<LinearFloat, 3> linear_float_factory("fuzz_anim::LinearFloat");
quern::Factory<LinearVector, 3> linear_vector_factory("fuzz_anim::LinearVector");
quern::Factory<LinearRotation, 3> linear_rotation_factory("fuzz_anim::LinearRotation");
quern::Factory<LinearColour, 3> linear_colour_factory("fuzz_anim::LinearColour");
quern::Factory<DiscreteFloat, 3> discrete_float_factory("fuzz_anim::DiscreteFloat");
quern::Factory<DiscreteInt, 3> discrete_int_factory("fuzz_anim::DiscreteInt");
quern::Factory<DiscreteVector, 3> discrete_vector_factory("fuzz_anim::DiscreteVector");
quern::Factory<DiscreteRotation, 3> discrete_rotation_factory("fuzz_anim::DiscreteRotation");
quern::Factory<DiscreteColour, 3> discrete_colour_factory("fuzz_anim::DiscreteColour");
quern::Factory<DiscreteText, 3> discrete_text_factory("fuzz_anim::DiscreteText");
quern::Factory<Spline, 3> spline_factory("fuzz_anim::Spline");

// For a track running from 0 to 2 these fall before the start, on it, inside, on the end and far
// past it.
const float kTimes[] = {-3.0f, 0.0f, 0.5f, 2.0f, 1e30f};

// False means the object is null or of another kind, so the caller can try the next type; a null
// pointer passes through dynamic_cast as null.
template <class Track>
bool ask(quern::io::Object* object) {
  auto* track = dynamic_cast<Track*>(object);
  if (!track) return false;
  for (float t : kTimes) {
    track->value_at(t);
    // The test is made at compile time, so the spline instantiation never needs a keys_around
    // method.
    if constexpr (!std::is_same<Track, Spline>::value) track->keys_around(t);
  }
  return true;
}

// Tries the listed types from left to right and stops at the first that fits. A null object, or
// one of no listed type, falls through the whole list without effect.
template <class Track, class... Rest>
void ask_any(quern::io::Object* object) {
  if (ask<Track>(object)) return;
  // With an empty Rest a plain if would still instantiate ask_any<>, which has no Track argument
  // and would not compile.
  if constexpr (sizeof...(Rest) > 0) ask_any<Rest...>(object);
}

// Callers must name Key, because it cannot be deduced from nested braces. The start and end times
// are set separately from the keys, so each call has to give times that suit its keys.
template <class Track, class Key>
quern::Ptr<Track> track(std::initializer_list<Key> keys, float start, float end) {
  quern::Ptr<Track> t(new Track);
  for (const Key& k : keys) t->insert(k);
  t->set_start_time(start);
  t->set_end_time(end);
  return t;
}

}  // namespace

// The order must stay that of read: controllers, a count, then that many track pointers.
void Node::write(quern::io::OStream& s) const {
  write_controllers(s);
  const uint32_t count = static_cast<uint32_t>(tracks.size());
  s.write_int32(&count);
  for (const auto& t : tracks) quern::io::write_ptr(s, t);
}

void Node::read(quern::io::IStream& s) {
  read_controllers(s);
  // Stays zero if the read below fails without storing a value, so no tracks are then attempted.
  uint32_t count = 0;
  s.read_int32(&count);
  // The count comes from the input and may be anything: 0xFFFFFFFF stops at 64 tracks, or sooner
  // once the stream is marked failed.
  for (uint32_t i = 0; i < count && i < 64 && !(s.state() & quern::io::Stream::fail); ++i) {
    quern::Ptr<quern::io::Object> t;
    quern::io::read_ptr(s, t);
    // The pointer is kept even if its read marked the stream failed, so the list may hold nulls;
    // ask_any accepts them.
    tracks.push_back(t);
  }
}

void Node::exercise() {
  for (float t : kTimes) update(t);
  // Only the two transformation controllers can compose a pose; other kinds get no more than the
  // updates above.
  for (const ControllerPtr& c : controllers()) {
    if (auto* pose = dynamic_cast<TransformationController*>(c.get())) pose->compose(0.5f);
    if (auto* pose = dynamic_cast<DiscreteTransformationController*>(c.get())) pose->compose(0.5f);
  }
  for (const auto& t : tracks)
    ask_any<LinearFloat, LinearVector, LinearRotation, LinearColour, DiscreteFloat, DiscreteInt, DiscreteVector,
            DiscreteRotation, DiscreteColour, DiscreteText, Spline>(t.get());
}

std::unique_ptr<Node> sample_node() {
  auto node = std::make_unique<Node>();
  auto position = track<LinearVector, LinearKey<Vector3f>>({{{0, 0, 0}, 0}, {{4, 2, 0}, 2}}, 0, 2);
  // The second rotation has length √2, not 1, so interpolation also meets a quaternion that is not
  // normalized.
  auto rotation = track<LinearRotation, LinearKey<Quaternionf>>({{{0, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, 0, 1);
  boost::shared_ptr<TransformationController> linear(new TransformationController);
  linear->set_position_track(position);
  linear->set_rotation_track(rotation);
  linear->set_scale({1, 2, 1});
  quern::math::Matrix4 base;
  base.translate(3, 0, 1);
  linear->set_matrix(base);
  boost::shared_ptr<DiscreteTransformationController> discrete(new DiscreteTransformationController);
  discrete->set_position_track(track<DiscreteVector, DiscreteKey<Vector3f>>({{{1, 1, 1}, 0}, {{2, 0, 0}, 1}}, 0, 1));
  discrete->set_rotation_track(track<DiscreteRotation, DiscreteKey<Quaternionf>>({{{0, 1, 0, 0}, 0.5f}}, 0.5f, 0.5f));
  discrete->set_loop_mode(Controller::ping_pong);
  node->add_controller(linear);
  node->add_controller(discrete);
  // The same pointer again: the stream recognises an object by its address, so this entry is
  // written as a back reference and not as a second copy.
  node->add_controller(linear);

  // Tracks here are read as plain objects: one a controller reads typed cannot be shared here.
  node->tracks.push_back(track<LinearVector, LinearKey<Vector3f>>({{{0, 1, 0}, 1}}, 1, 1));
  node->tracks.push_back(track<LinearFloat, LinearFloatKey>({{0, 0}, {10, 2}}, 0, 2));
  node->tracks.push_back(track<LinearColour, LinearKey<RgbaF>>({{{1, 0.5f, 0.25f, 1}, 0}}, 0, 0));
  // A key is a value and then its time: this is 1 at time 2, hence a track that both starts and
  // ends at 2.
  node->tracks.push_back(track<DiscreteFloat, DiscreteFloatKey>({{1, 2}}, 2, 2));
  node->tracks.push_back(track<DiscreteInt, DiscreteKey<int32_t>>({{2, 0}, {5, 1.5f}}, 0, 1.5f));
  node->tracks.push_back(track<DiscreteColour, DiscreteKey<RgbaF>>({{{0, 0, 1, 1}, 1}}, 1, 1));
  node->tracks.push_back(track<DiscreteText, DiscreteKey<std::string>>({{"camera_1", 0}, {"cam2", 4}}, 0, 4));
  quern::Ptr<Spline> spline(new Spline);
  // Keys go straight into the spline's own list, in rising time, and no start or end time is set
  // here. The points lie on a parabola: (0,0), (1,1), (2,4), (3,9).
  for (float t : {0.0f, 1.0f, 2.0f, 3.0f}) {
    Spline::Key key;
    key.value = Vector2f(t, t * t);
    key.time = t;
    spline->keys().push_back(key);
  }
  node->tracks.push_back(spline);
  return node;
}

}  // namespace fuzz_anim

namespace fuzz_anim {

namespace {

using namespace quern::loom::a3d;

// The primitives of a record written by hand.
struct Writer {
  explicit Writer(quern::io::OStream& s) : s(s) {}
  void i32(int32_t v) { s.write_int32(&v); }
  // The address is passed, so the float's own four bytes are written, with no conversion to an
  // integer value.
  void f32(float v) { s.write_int32(&v); }
  void u16(uint16_t v) { s.write_int16(&v); }
  void byte(uint8_t v) { s.write_int8(&v); }
  void text(const std::string& v) { s.write_string(v); }
  // One vertex is seven four-byte fields, 28 bytes: a zero, x, y, a zero z, u, v and the colour.
  void vertex(float x, float y, float u, float v, uint32_t colour) {
    i32(0);
    f32(x);
    f32(y);
    f32(0);
    f32(u);
    f32(v);
    i32(static_cast<int32_t>(colour));
  }
  // A triangle of three vertices, scaled.
  void triangle_vertices(float scale) {
    // The vertex count goes first. Only positions follow the scale: at 2 the corners are (0,0),
    // (2,0) and (0,2), while the texture coordinates stay between 0 and 1.
    i32(3);
    vertex(0, 0, 0, 0, 0xFF0000FFu);
    vertex(scale, 0, 1, 0, 0xFF00FF00u);
    vertex(0, scale, 0, 1, 0xFFFF0000u);
  }
  // The count takes four bytes and each index two, so {0, 1, 2} becomes 10 bytes.
  void indices16(std::initializer_list<uint16_t> list) {
    i32(static_cast<int32_t>(list.size()));
    for (uint16_t i : list) u16(i);
  }
  // Not owned. Code may write through this and the stream itself in turn, since both append to the
  // same bytes.
  quern::io::OStream& s;
};

}  // namespace

void Scene::read(quern::io::IStream& s) {
  // Until the bytes end, as an object count would say.
  while (objects.size() < 16 && s.good() && s.buffer() &&
         s.buffer()->sgetc() != std::char_traits<char>::eof()) {
    // Added before it is read, so an object whose record breaks off, even by an exception, stays
    // in the list and is exercised half filled. The sgetc test above only peeks, leaving the byte
    // for this read.
    objects.push_back(std::make_unique<Object>());
    read_a3d_object(s, *objects.back());
  }
}

void Scene::exercise() {
  quern::math::Matrix4 view;
  view.translate(0, 0, 10);
  for (const auto& o : objects) {
    // Each part is brought to the time first, so the triangles, centre, sprite quad and depth are
    // asked of the updated state.
    for (float t : kTimes) {
      o->update(t);
      o->material().update(t);
      o->transform().update(t);
      o->morph().update(t);
      std::vector<MeshVertex> triangles;
      o->mesh().triangles(triangles);
      o->morph().triangles(triangles);
      quern::math::Vector3<float> centre;
      o->morph().centre(centre);
      ChunkVertex quad[6];
      o->material().diffuse_map().sprite_quad(quad);
      object_depth(*o, o->mesh().centre(), view, &o->transform(), t);
    }
    // The copy is constructed first and then assigned over, so assignment is also run on an object
    // that already holds parts of its own.
    Object copy(*o);
    copy = *o;
  }
}

void AnimationFile::exercise() {
  for (float t : kTimes) animation.set_time(t);
  animation.play_time();
}

// Writes the stream header and then two records, each opening with its version. No object count is
// written, because Scene::read goes on until the bytes end.
std::string sample_scene() {
  register_animation_classes();
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  out.write_header();
  Writer w(out);

  // Version 7: a mesh, a morph of two targets, a material with both maps, and controllers.
  w.i32(7);
  w.i32(2);
  w.indices16({0, 1, 2});
  w.triangle_vertices(1);
  w.f32(0.5f);
  w.f32(0.5f);
  w.f32(0);
  w.i32(3);
  w.i32(2);
  // Both targets have the same three vertices in the same order and differ only in size: the
  // corner at (1,0) in the first is at (2,0) in the second.
  w.triangle_vertices(1);
  w.triangle_vertices(2);
  MeshMorph::Keys keys;
  keys.insert({0, 0});
  keys.insert({1, 1});
  keys.set_start_time(0);
  keys.set_end_time(1);
  keys.write(out);
  w.indices16({0, 1, 2});
  w.i32(0);
  // Only this object's controller list reaches the stream; its geometry was written by hand above.
  MeshMorph morph;
  boost::shared_ptr<MorphTimeController> morph_time(new MorphTimeController);
  morph_time->set_track(track<MorphTimeController::Track, LinearKey<float>>({{0, 0}, {1, 2}}, 0, 2));
  morph.add_controller(morph_time);
  morph.write_controllers(out);

  w.i32(6);
  w.f32(1);
  w.i32(1);
  Material material;
  boost::shared_ptr<MaterialColorController> colour(new MaterialColorController);
  colour->set_track(track<LinearColour, LinearKey<RgbaF>>({{{1, 0.5f, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, 0, 1));
  material.add_controller(colour);
  material.write_controllers(out);
  for (int32_t v : {0, 255, 200, 100}) w.i32(v);
  w.byte(1);
  // The stream tells objects apart by address until it is written: every controller lives on
  // till then, or a later one made at a freed one's address would be written as a back reference.
  Map holders[2];
  // One pass for each of the material's two maps. The holders are declared outside the loop so
  // that they keep the controllers alive after a pass ends.
  for (Map& holder : holders) {
    w.i32(2);
    w.text("leaf");
    w.i32(2);
    for (const char* name : {"f0", "f1"}) {
      w.i32(1);
      w.text(name);
      for (float f : {0.0f, 0.0f, 1.0f, 1.0f}) w.f32(f);
      for (int32_t v : {16, 16, 0, 0}) w.i32(v);
      for (int i = 0; i < 4; ++i) w.i32(0);
    }
    w.byte(1);
    w.byte(0);
    boost::shared_ptr<TextureAnimationController> animation(new TextureAnimationController);
    // The concrete pointer is kept so that keys can be added before the switcher is handed over as
    // an AnimationPtr.
    auto* switcher = new TextureSwitcher;
    switcher->add_key(0, 0);
    switcher->add_key(0.5f, 1);
    // Matches the frames f0 and f1 written above; the keys select index 0 at time 0 and index 1 at
    // 0.5.
    switcher->set_texture_count(2);
    animation->set_animation(TextureAnimationController::AnimationPtr(switcher));
    holder.add_controller(animation);
    holder.add_controller(boost::shared_ptr<TextureTransformationController>(new TextureTransformationController));
    holder.write_controllers(out);
  }
  TransformationController transform;
  transform.set_scale({1, 1, 1});
  transform.set_position_track(track<LinearVector, LinearKey<Vector3f>>({{{0, 0, 0}, 0}, {{1, 2, 3}, 2}}, 0, 2));
  // Writes the whole transform, scale and tracks included, unlike the write_controllers calls,
  // which write just a list.
  transform.write(out);
  w.i32(3);
  w.text("");
  w.text("object");
  w.i32(morph_mesh);
  w.f32(1);
  Object owner;
  boost::shared_ptr<VisibilityController> visibility(new VisibilityController);
  // The key track is left empty, so the record includes a visibility controller without a single
  // key.
  visibility->set_keys(boost::shared_ptr<LinearFloat>(new LinearFloat));
  owner.add_controller(visibility);
  owner.add_controller(boost::shared_ptr<DiscreteVisibilityController>(new DiscreteVisibilityController));
  owner.write_controllers(out);

  // Version 4: an old sprite over a flat mesh, framed by a discrete transform.
  w.i32(4);
  w.i32(2);
  w.i32(0);
  w.triangle_vertices(100);
  for (int i = 0; i < 3; ++i) w.f32(0);
  w.i32(0);
  w.i32(0);
  w.text("sprite.png");
  w.f32(1);
  w.i32(0);
  TransformationController placement;
  placement.set_scale({2, 1, 3});
  quern::math::Matrix4 base;
  base.translate(50, 25, 0);
  placement.set_matrix(base);
  placement.write(out);
  DiscreteTransformationController legacy;
  // Two positions at times 0 and 1 against a single scale key at 0, so the tracks differ in
  // length.
  legacy.set_position_track(track<DiscreteVector, DiscreteKey<Vector3f>>({{{10, 5, 0}, 0}, {{20, 5, 0}, 1}}, 0, 1));
  legacy.set_scale_track(track<DiscreteVector, DiscreteKey<Vector3f>>({{{0.5f, 0.5f, 1}, 0}}, 0, 0));
  legacy.write(out);
  w.byte(1);
  // A typed null fills the visibility controller's place in the record; leaving it out would shift
  // every later field.
  quern::io::write_ptr(out, quern::Ptr<VisibilityController>());
  w.i32(0);
  w.text("");
  w.text("sprite");
  return sink.str();
}

}  // namespace fuzz_anim
