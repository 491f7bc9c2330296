#include "fuzz/anim_savable.h"

#include <string>

#include "animation/cubic_interpolator.h"
#include "animation/interpolator.h"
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

const float kTimes[] = {-3.0f, 0.0f, 0.5f, 2.0f, 1e30f};

template <class Track>
bool ask(quern::io::Object* object) {
  auto* track = dynamic_cast<Track*>(object);
  if (!track) return false;
  for (float t : kTimes) {
    track->value_at(t);
    if constexpr (!std::is_same<Track, Spline>::value) track->keys_around(t);
  }
  return true;
}

template <class Track, class... Rest>
void ask_any(quern::io::Object* object) {
  if (ask<Track>(object)) return;
  if constexpr (sizeof...(Rest) > 0) ask_any<Rest...>(object);
}

template <class Track, class Key>
quern::Ptr<Track> track(std::initializer_list<Key> keys, float start, float end) {
  quern::Ptr<Track> t(new Track);
  for (const Key& k : keys) t->insert(k);
  t->set_start_time(start);
  t->set_end_time(end);
  return t;
}

}  // namespace

void Node::write(quern::io::OStream& s) const {
  write_controllers(s);
  const uint32_t count = static_cast<uint32_t>(tracks.size());
  s.write_int32(&count);
  for (const auto& t : tracks) quern::io::write_ptr(s, t);
}

void Node::read(quern::io::IStream& s) {
  read_controllers(s);
  uint32_t count = 0;
  s.read_int32(&count);
  for (uint32_t i = 0; i < count && i < 64 && !(s.state() & quern::io::Stream::fail); ++i) {
    quern::Ptr<quern::io::Object> t;
    quern::io::read_ptr(s, t);
    tracks.push_back(t);
  }
}

void Node::exercise() {
  for (float t : kTimes) update(t);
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
  node->add_controller(linear);

  // Tracks here are read as plain objects: one a controller reads typed cannot be shared here.
  node->tracks.push_back(track<LinearVector, LinearKey<Vector3f>>({{{0, 1, 0}, 1}}, 1, 1));
  node->tracks.push_back(track<LinearFloat, LinearFloatKey>({{0, 0}, {10, 2}}, 0, 2));
  node->tracks.push_back(track<LinearColour, LinearKey<RgbaF>>({{{1, 0.5f, 0.25f, 1}, 0}}, 0, 0));
  node->tracks.push_back(track<DiscreteFloat, DiscreteFloatKey>({{1, 2}}, 2, 2));
  node->tracks.push_back(track<DiscreteInt, DiscreteKey<int32_t>>({{2, 0}, {5, 1.5f}}, 0, 1.5f));
  node->tracks.push_back(track<DiscreteColour, DiscreteKey<RgbaF>>({{{0, 0, 1, 1}, 1}}, 1, 1));
  node->tracks.push_back(track<DiscreteText, DiscreteKey<std::string>>({{"camera_1", 0}, {"cam2", 4}}, 0, 4));
  quern::Ptr<Spline> spline(new Spline);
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
