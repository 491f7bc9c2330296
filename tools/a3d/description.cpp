/*
 * Turns the text description into an in-memory Animation and writes that out as binary files.
 * parse_description feeds numbered lines to a Parser, which splits each into fields and dispatches
 * on the first one. The object, camera and named commands select a current node, and later
 * commands change whichever node is current, so line order matters. Keyed commands also stretch
 * the range of the controller that plays their track. Nothing is written while parsing:
 * write_files serializes the finished animation into strings and then saves them.
 */
#include "tools/a3d/description.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "animation/animation_writer.h"
#include "animation/texture_animation.h"
#include "animation/visibility_controller.h"
#include "q/io/ostream.h"

namespace a3d_build {

namespace {

using namespace quern::loom::a3d;
using quern::Ptr;
using quern::g::TransformationController;
using Vector3f = quern::math::Vector3<float>;
using Quaternionf = quern::math::Quaternion<float>;

// Holds the state that lasts between lines: the current node and the line number for errors. It
// fills the caller's Description directly, so a failed parse leaves that partly filled.
class Parser {
 public:
  explicit Parser(Description& description) : d_(description), animation_(*description.animation) {}

  void line(int number, const std::string& text) {
    number_ = number;
    // Without a '#', find returns npos and substr keeps the whole line. The cut happens before
    // splitting, so a name cannot contain '#'. For example, "sprite a.png # note" gives two
    // fields.
    std::istringstream words(text.substr(0, text.find('#')));
    fields_.clear();
    for (std::string word; words >> word;) fields_.push_back(word);
    if (fields_.empty()) return;
    command(fields_[0]);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("line " + std::to_string(number_) + ": " + what);
  }

  // The bounds count arguments only, since fields_[0] is the command word itself.
  void expect(size_t low, size_t high) const {
    const size_t given = fields_.size() - 1;
    if (given < low || given > high) fail("wrong number of fields for '" + fields_[0] + "'");
  }

  float number(size_t i) const {
    size_t used = 0;
    float value = 0;
    try {
      value = std::stof(fields_[i], &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // stof stops at the first character it cannot use, so the whole field must have been consumed:
    // "12px" uses 2 of 4 characters and is refused. Exceptions for text without a number or out of
    // range end here too, with used set to 0.
    if (used == 0 || used != fields_[i].size()) fail("not a number: '" + fields_[i] + "'");
    return value;
  }

  // Parses as a float first, so "2.0" is accepted as 2 while "2.5" is refused.
  int32_t integer(size_t i) const {
    const float value = number(i);
    if (value != static_cast<float>(static_cast<int32_t>(value))) fail("not a whole number: '" + fields_[i] + "'");
    return static_cast<int32_t>(value);
  }

  bool flag(size_t i) const {
    if (fields_[i] != "0" && fields_[i] != "1") fail("expected 0 or 1: '" + fields_[i] + "'");
    return fields_[i] == "1";
  }

  // Null while a camera or a named transformation is current, so a quad line after a camera line
  // fails here with its line number.
  Object& object() const {
    if (!object_) fail("'" + fields_[0] + "' needs an object");
    return *object_;
  }

  Camera& camera() const {
    if (!camera_) fail("'" + fields_[0] + "' needs a camera");
    return *camera_;
  }

  // Unlike object() and camera(), this works for all three kinds of node; it fails only before the
  // first of them.
  TransformationController& placement() const {
    if (!placement_) fail("'" + fields_[0] + "' needs an object, a camera or a named transformation");
    return *placement_;
  }

  // Sets all three pointers at once so that none still points at the previous node. At most one of
  // object and camera is set, while placement is always set. The pointers own nothing; the
  // animation's containers keep the nodes alive.
  void start_node(Object* object, Camera* camera, TransformationController* placement) {
    object_ = object;
    camera_ = camera;
    placement_ = placement;
  }

  // Keys set the span of their track, and the span of the controller that plays it.
  template <class Track>
  static void add_key(Track& track, float time, const typename Track::Value& value) {
    typename Track::Key key;
    key.time = time;
    key.value = value;
    track.insert(key);
    // Taken afresh from the first and last stored keys after each insert: keys at 10 and 50 give a
    // span from 10 to 50, and a lone key gives a span of zero length.
    track.set_start_time(track.keys().begin()->time);
    track.set_end_time(track.keys().rbegin()->time);
  }

  // Creates the track in the caller's own pointer. placement_key passes a local copy, so it must
  // hand that pointer back to the controller afterwards or a new track would be lost.
  template <class Track>
  static Track& track_of(Ptr<Track>& track) {
    if (!track) track.reset(new Track);
    return *track;
  }

  // The owner's controller of that kind; a new one when it has none.
  template <class C>
  static C& controller_of(quern::g::ControlledObj& owner) {
    // Reusing the first controller of the right type makes repeated lines for one owner add keys
    // to one track instead of stacking a controller per line.
    for (const auto& entry : owner.controllers())
      if (auto* found = dynamic_cast<C*>(entry.get())) return *found;
    boost::shared_ptr<C> added(new C);
    owner.add_controller(added);
    return *added;
  }

  static void cover(quern::g::Controller& controller, float begin, float end) {
    controller.set_range_begin(begin);
    controller.set_range_end(end);
  }

  // Adds one key to the track named by the command word, then recomputes the controller's range
  // over all three tracks. The else branch takes any word other than "position" as scale, which
  // holds because command() passes only the three placement words.
  void placement_key(const std::string& which) {
    TransformationController& t = placement();
    const float time = number(1);
    if (which == "rotation") {
      expect(5, 5);
      auto track = t.rotation_track();
      add_key(track_of(track), time, Quaternionf(number(2), number(3), number(4), number(5)));
      t.set_rotation_track(track);
    } else {
      expect(4, 4);
      auto track = which == "position" ? t.position_track() : t.scale_track();
      add_key(track_of(track), time, Vector3f(number(2), number(3), number(4)));
      if (which == "position")
        t.set_position_track(track);
      else
        t.set_scale_track(track);
    }
    // Starting from the largest and lowest floats lets the first track with keys replace both
    // ends. The key just added ensures there is such a track. Position keys at 0 and 40 with a
    // rotation key at 60 give a range from 0 to 60.
    float begin = 3.4028235e38f, end = -3.4028235e38f;
    auto widen = [&](auto& track) {
      if (!track || track->keys().empty()) return;
      begin = std::min(begin, track->start_time());
      end = std::max(end, track->end_time());
    };
    widen(t.position_track());
    widen(t.rotation_track());
    widen(t.scale_track());
    cover(t, begin, end);
  }

  // Builds four vertices in the order top left, top right, bottom left, bottom right, using i % 2
  // for the column and i / 2 for the row. "quad 10 20 100 50 t" gives x of 10 and 110, y of -20
  // and -70, and a centre of (60, -45).
  void quad() {
    expect(5, 5);
    const float x = number(1), y = number(2), w = number(3), h = number(4);
    Object& o = object();
    std::vector<MeshVertex> vertices(4);
    // Screen y runs down, model y up; 0 - y keeps a top edge of 0 from becoming -0.
    const float xs[2] = {x, x + w}, ys[2] = {0.0f - y, 0.0f - (y + h)};
    for (int i = 0; i < 4; ++i) {
      vertices[i].position = Vector3f(xs[i % 2], ys[i / 2], 0);
      vertices[i].uv = quern::math::Vector2<float>(static_cast<float>(i % 2), static_cast<float>(i / 2));
      vertices[i].color = 0xFFFFFFFFu;
    }
    o.mesh().set_vertices(vertices);
    // The two triangles share the diagonal from vertex 1 to vertex 2 and are listed with the same
    // winding, so both face the same way.
    o.mesh().set_indices({0, 1, 2, 2, 1, 3});
    o.mesh().set_centre(Vector3f(x + w / 2, 0.0f - (y + h / 2), 0));
    o.material().diffuse_map().set_texture_name(fields_[5]);
    o.set_geometry_kind(static_mesh);
  }

  // Finds the switcher behind the current object's diffuse map, or adds one. Two casts are needed
  // because a texture animation controller may hold some other kind of animation.
  TextureSwitcher& switcher() {
    Map& map = object().material().diffuse_map();
    for (const auto& controller : map.controllers())
      if (auto* found = dynamic_cast<TextureAnimationController*>(controller.get()))
        if (auto* s = dynamic_cast<TextureSwitcher*>(found->animation().get())) return *s;
    boost::shared_ptr<TextureAnimationController> controller(new TextureAnimationController);
    auto* s = new TextureSwitcher;
    // The smart pointer takes ownership of s here. The returned reference stays valid because the
    // map keeps the controller, which keeps the animation.
    controller->set_animation(TextureAnimationController::AnimationPtr(s));
    map.add_controller(controller);
    return *s;
  }

  void command(const std::string& c) {
    if (c == "animation") {
      expect(1, 1);
      // Only stored here and used when the file is written, so this line may stand anywhere in the
      // description.
      d_.version = integer(1);
      if (d_.version < 0 || d_.version > 7) fail("animation versions run from 0 to 7");
    } else if (c == "sounds") {
      expect(1, 1);
      d_.sound_version = integer(1);
      if (d_.sound_version < 0 || d_.sound_version > 3) fail("sound list versions run from 0 to 3");
    } else if (c == "loop") {
      expect(1, 1);
      animation_.loop = flag(1);
    } else if (c == "untransformed") {
      expect(1, 1);
      animation_.render_untransformed = flag(1);
    } else if (c == "extra") {
      expect(2, 2);
      animation_.extra_values[0] = integer(1);
      animation_.extra_values[1] = integer(2);
    } else if (c == "fog") {
      expect(2, 2);
      animation_.fog.set_enabled(true);
      animation_.fog.set_density(number(1));
      size_t used = 0;
      unsigned long word = 0;
      try {
        word = std::stoul(fields_[2], &used, 16);
      } catch (const std::exception&) {
        used = 0;
      }
      // Both tests are needed: "FF80C0GG" has eight characters but parses only six, while "FF80C0"
      // parses fully but is too short.
      if (used != fields_[2].size() || fields_[2].size() != 8) fail("a fog colour is eight hex digits");
      animation_.fog.set_color_word(static_cast<uint32_t>(word));
    } else if (c == "object") {
      expect(1, 1);
      auto o = std::make_shared<Object>();
      o->set_name(fields_[1]);
      // Defaults for an object without alpha or colour lines: opaque and white.
      o->material().set_alpha(1.0f);
      o->material().set_diffuse_color(RgbaF{1, 1, 1, 1});
      animation_.objects.push_back(o);
      start_node(o.get(), nullptr, &o->transform());
    } else if (c == "camera") {
      expect(1, 1);
      Animation::CameraPtr camera(new Camera);
      // A repeated camera name replaces the earlier camera, whereas a repeated name after `named`
      // selects the existing transformation again.
      animation_.cameras[fields_[1]] = camera;
      start_node(nullptr, camera.get(), &camera->transform());
    } else if (c == "named") {
      expect(1, 1);
      start_node(nullptr, nullptr, &animation_.named_transformations[fields_[1]]);
    } else if (c == "place") {
      expect(3, 3);
      placement().set_position(Vector3f(number(1), number(2), number(3)));
    } else if (c == "position" || c == "rotation" || c == "scale") {
      placement_key(c);
    } else if (c == "quad") {
      quad();
    } else if (c == "sprite") {
      expect(1, 1);
      object().set_geometry_kind(sprite);
      object().material().diffuse_map().set_texture_name(fields_[1]);
    } else if (c == "frame") {
      expect(9, 9);
      Map::Frame frame;
      frame.name = fields_[1];
      for (int i = 0; i < 4; ++i) frame.uv[i] = number(2 + i);
      frame.size[0] = integer(6);
      frame.size[1] = integer(7);
      frame.position[0] = integer(8);
      frame.position[1] = integer(9);
      object().material().diffuse_map().frames().push_back(frame);
    } else if (c == "frame_key") {
      expect(2, 2);
      const float time = number(1);
      const int32_t index = integer(2);
      TextureSwitcher& s = switcher();
      s.add_key(time, index);
      // Refreshed with the number of frames read so far, so an object's frame lines must come
      // before its last frame_key line to be counted.
      s.set_texture_count(static_cast<int32_t>(object().material().diffuse_map().frames().size()));
    } else if (c == "visibility") {
      expect(2, 2);
      auto& controller = controller_of<VisibilityController>(object());
      if (!controller.keys()) controller.set_keys(VisibilityController::KeysPtr(new VisibilityController::Keys));
      add_key(*controller.keys(), number(1), number(2));
      cover(controller, controller.keys()->start_time(), controller.keys()->end_time());
    } else if (c == "alpha") {
      expect(2, 2);
      auto& controller = controller_of<MaterialAlphaController>(object().material());
      if (!controller.track()) controller.set_track(MaterialAlphaController::TrackPtr(new MaterialAlphaController::Track));
      add_key(*controller.track(), number(1), number(2));
      cover(controller, controller.track()->start_time(), controller.track()->end_time());
    } else if (c == "colour") {
      expect(3, 3);
      // Scales 0 to 255 down to 0 to 1, so 128 becomes about 0.502. The fourth component stays 1
      // because opacity has its own command.
      object().material().set_diffuse_color(RgbaF{number(1) / 255, number(2) / 255, number(3) / 255, 1});
    } else if (c == "draw_mode") {
      expect(1, 1);
      object().material().set_draw_mode(integer(1));
    } else if (c == "depth_bias") {
      expect(1, 1);
      object().set_depth_bias(integer(1));
    } else if (c == "link") {
      expect(1, 1);
      object().set_link_name(fields_[1]);
    } else if (c == "share_transform") {
      expect(1, 1);
      Object& o = object();
      const Object* source = nullptr;
      // The search excludes the current object and does not stop at a match, so among earlier
      // objects of the same name the latest one wins.
      for (const auto& earlier : animation_.objects)
        if (earlier.get() != &o && earlier->name() == fields_[1]) source = earlier.get();
      if (!source) fail("no earlier object named '" + fields_[1] + "'");
      // Copies the track pointers, not the keys, so both objects play the same tracks and a later
      // key for one is a key for the other. The range is copied as it stands at this line.
      o.transform().set_position_track(source->transform().position_track());
      o.transform().set_rotation_track(source->transform().rotation_track());
      o.transform().set_scale_track(source->transform().scale_track());
      cover(o.transform(), source->transform().range_begin(), source->transform().range_end());
    } else if (c == "viewport") {
      expect(4, 4);
      camera().set_viewport(Camera::Viewport{number(1), number(2), number(3), number(4)});
    } else if (c == "fov") {
      expect(1, 1);
      camera().set_fov(number(1));
    } else if (c == "planes") {
      expect(2, 2);
      camera().set_planes(number(1), number(2));
    } else if (c == "orthographic") {
      expect(1, 1);
      camera().set_orthographic(flag(1));
    } else if (c == "switch") {
      expect(2, 2);
      if (!animation_.camera_switch) animation_.camera_switch.reset(new Animation::CameraSwitch);
      // The camera is kept by name and not looked up, so its own line may come later.
      add_key(*animation_.camera_switch, number(1), fields_[2]);
    } else if (c == "sound") {
      expect(2, 5);
      // Five fields are the command, name, start, stop and looping, which leaves the fade-in flag
      // out. The remaining sizes of 3, 4 and 6 are the accepted forms.
      if (fields_.size() == 5) fail("a sound's looping flag comes with its fade-in flag");
      auto sound = std::make_shared<Animation::SoundInfo>();
      sound->name = fields_[1];
      sound->start = number(2);
      if (fields_.size() > 3) sound->stop = number(3);
      if (fields_.size() > 4) {
        sound->looping = flag(4);
        sound->fade_in = flag(5);
      }
      animation_.sounds.push_back(sound);
    } else {
      fail("unknown command '" + c + "'");
    }
  }

  Description& d_;
  // Refers to the object behind d_.animation, so that pointer must not be replaced while the
  // parser is in use.
  Animation& animation_;
  int number_ = 0;
  std::vector<std::string> fields_;
  Object* object_ = nullptr;
  Camera* camera_ = nullptr;
  TransformationController* placement_ = nullptr;
};

// Shared by both file kinds, which differ only in the writer function and the version passed to
// it.
std::string stream_bytes(void (*write)(quern::io::OStream&, const Animation&, int32_t), const Animation& animation,
                         int32_t version) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  // Set before the first write so that a stream error throws instead of returning a shortened
  // file.
  out.set_exceptions(quern::io::Stream::bad | quern::io::Stream::fail);
  out.write_header();
  write(out, animation, version);
  return sink.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may reach the disk only on close, so the check comes afterwards. It also
  // catches a failed open, which leaves the stream in a failed state.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

Description parse_description(std::istream& in) {
  Description description;
  Parser parser(description);
  int number = 0;
  // Blank and comment lines are counted too, so the number in an error matches the line in the
  // text. Empty input returns the defaults: version 7 and no sound list.
  for (std::string text; std::getline(in, text);) parser.line(++number, text);
  return description;
}

std::string animation_file(const Description& description) {
  return stream_bytes(write_animation, *description.animation, description.version);
}

std::string sound_list_file(const Description& description) {
  return stream_bytes(write_sound_list, *description.animation, description.sound_version);
}

void write_files(const Description& description, const std::string& base) {
  write_file(base + ".a3d", animation_file(description));
  // Decided by the `sounds` command alone: sound lines without it produce no ".snd". A failure
  // here leaves the ".a3d" already written.
  if (description.sound_version >= 0) write_file(base + ".snd", sound_list_file(description));
}

}  // namespace a3d_build
