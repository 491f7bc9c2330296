/*
 * Reads a map record, loads the images it names and turns the current sprite frame into vertices.
 * The record comes first, then load_texture resolves its names to images; after that set_frame
 * picks the loaded image that texture_ shows, and sprite_quad draws from frames_ and
 * frame_images_, two lists matched by index. In a map without frames a video takes the place of
 * the still texture, and a controller attached to the map passes it the time.
 */
#include "animation/map.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/image.h"
#include "framework/media/theora_video_image.h"
#include "framework/media/tri_vertex.h"
#include "framework/media/vp8_video_image.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/string_utils.h"
#include "q/io/containers.h"
#include "q/io/istream.h"

namespace quern::loom::a3d {

namespace {

// Sprite quads go straight to the drawing context's textured triangles.
static_assert(sizeof(ChunkVertex) == sizeof(Loom::TriVertex));
// Equal sizes do not prove equal order, so the offsets are compared too: a field moved in either
// struct stops the build here.
static_assert(offsetof(ChunkVertex, rhw) == offsetof(Loom::TriVertex, rhw));
static_assert(offsetof(ChunkVertex, u) == offsetof(Loom::TriVertex, u));
static_assert(offsetof(ChunkVertex, second_u) == offsetof(Loom::TriVertex, u2));
static_assert(offsetof(ChunkVertex, color) == offsetof(Loom::TriVertex, color));

// Cuts at the last dot only, so "a.b.png" becomes "a.b"; a name without a dot comes back whole.
std::string without_extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool resource_exists(const std::string& path) { return ImageCodecs::FileExists(path); }

// A failed stream has read all it will; frames beyond the bytes left are never allocated.
bool read_frame(io::IStream& stream, Map::Frame& frame) {
  int32_t version = 0;
  stream.read_int32(&version);
  stream.read_string(frame.name);
  for (float& f : frame.uv) stream.read_int32(&f);
  for (int32_t& s : frame.size) stream.read_int32(&s);
  for (int32_t& p : frame.position) stream.read_int32(&p);
  // Version 1 frames end with 16 bytes that are not kept. They must still be consumed, or the next
  // frame would start inside them.
  if (version == 1) {
    char dropped[16];
    stream.read_bytes(dropped, sizeof dropped);
  }
  return !(stream.state() & io::Stream::fail);
}

}  // namespace

void read_map(io::IStream& stream, Map& map) {
  int32_t version = 0;
  stream.read_int32(&version);
  stream.read_string(map.texture_name_);
  map.frames_.clear();
  // Versions above 1 store full frame records. Lower ones store names only, so their frames keep a
  // zero size, which sprite_quad takes to mean the whole image centred on the origin.
  if (version > 1) {
    const uint32_t count = io::detail::read_count(stream, true);
    // The stream is tested on each pass, so a count larger than the data ends at the first short
    // read, and the incomplete frame is dropped.
    for (uint32_t i = 0; i < count && !(stream.state() & io::Stream::fail); ++i) {
      Map::Frame frame;
      if (read_frame(stream, frame)) map.frames_.push_back(std::move(frame));
    }
  } else {
    std::vector<std::string> names;
    io::read_vector(stream, names);
    for (const std::string& name : names) map.add_frame(name);
  }
  if (version >= 1) {
    stream.read_int8(&map.wrap_u_);
    stream.read_int8(&map.wrap_v_);
  } else {
    map.wrap_u_ = map.wrap_v_ = true;
  }
  // Controllers are the last part of the record. After a failure they are not touched, while the
  // name and frames read so far stay in the map.
  if (stream.state() & io::Stream::fail) return;
  map.read_controllers(stream);
}

void Map::add_frame(const std::string& name) {
  Frame frame;
  frame.name = name;
  frames_.push_back(frame);
}

void Map::set_frame(int index) {
  current_frame_ = index;
  // Without frame images the index is only stored, so a single texture or a video is not lost when
  // a frame number arrives.
  if (frame_images_.empty()) return;
  // The index comes from tracks clamped to a stored count that need not match the frames.
  texture_ = index >= 0 && static_cast<size_t>(index) < frame_images_.size() ? frame_images_[index] : nullptr;
}

void Map::set_video_looping() {
  // Covers a video that is already loaded; the flag set below is what load_texture hands to one it
  // opens later.
  if (auto* video = dynamic_cast<Loom::VideoImage*>(texture_.get())) video->SetAlphaOnly(true);
  video_looping_ = true;
}

bool Map::replace_texture(const std::string& name, const ImagePtr& image) {
  if (!frames_.empty()) return false;
  const std::string wanted = Loom::ToLowerNarrow(name);
  // The stored name is tried with and without its extension, the given one only as it is: a stored
  // "Face.PNG" matches "face.png" and "FACE" but not "face.jpg".
  if (wanted != Loom::ToLowerNarrow(texture_name_) && wanted != Loom::ToLowerNarrow(without_extension(texture_name_)))
    return false;
  texture_ = image;
  return true;
}

void Map::load_texture(AnimationLoaderBase& loader, const std::string& folder, int message_mode) {
  folder_ = folder;
  texture_name_ = without_extension(texture_name_);
  const std::string& n = texture_name_;
  // The extension is already gone from n, so each video extension can be tried on the same base
  // name; .ogv wins when both files exist.
  if (resource_exists(folder + n + ".ogv"))
    video_name_ = n + ".ogv";
  else if (resource_exists(folder + n + ".ivf"))
    video_name_ = n + ".ivf";

  // Frames take precedence: a map that has them loads their images and does not open the video,
  // even when one was found.
  if (frames_.empty()) {
    if (!video_name_.empty()) {
      std::shared_ptr<Loom::VideoImage> video;
      if (video_name_.find(".ogv") != std::string::npos)
        video = std::make_shared<Loom::TheoraVideoImage>();
      else if (video_name_.find(".ivf") != std::string::npos)
        video = std::make_shared<Loom::VP8VideoImage>();
      texture_ = video;
      if (!video) return;
      bool loop = false;
      // The file name decides about looping, in upper or lower case: "Fire_LOOP.ogv" plays looping
      // with a repeating controller, "Fire.ogv" gets a clamped one.
      if (Loom::ToLowerNarrow(video_name_).find("_loop") != std::string::npos) {
        video->SetState(Loom::VideoImage::kPlayLooping);
        loop = true;
      }
      video->SetAlphaOnly(video_looping_);
      video->Open(folder + video_name_);
      // Comes after texture_ is set and the file is opened, because the controller is built from
      // the video in texture_ and its duration.
      attach_video_controller(loop);
    } else if (!texture_name_.empty()) {
      texture_ = get_texture(texture_name_, folder, loader, message_mode);
    }
    return;
  }
  // One slot per frame keeps the indices of both lists equal, also where an image is missing.
  frame_images_.assign(frames_.size(), nullptr);
  for (size_t i = 0; i < frames_.size(); ++i)
    frame_images_[i] = get_texture(frames_[i].name, folder, loader, message_mode);
  texture_ = frame_images_[0];
}

void Map::attach_video_controller(bool loop) {
  auto* video = dynamic_cast<Loom::VideoImage*>(texture_.get());
  if (!video) return;
  for (const ControllerPtr& controller : controllers()) {
    if (dynamic_cast<MapVideoTextureController*>(controller.get())) {
      remove_controller(controller.get());
      // The loop ends right after the removal, since going on could walk a list that has just
      // changed.
      break;
    }
  }
  boost::shared_ptr<MapVideoTextureController> controller(new MapVideoTextureController);
  controller->set_range_begin(0.0f);
  controller->set_range_end(video->GetDuration());
  controller->set_loop_mode(loop ? quern::g::Controller::repeat : quern::g::Controller::clamp);
  add_controller(controller);
}

bool Map::sprite_quad(ChunkVertex (&vertices)[6]) const {
  if (current_frame_ < 0) return false;
  const size_t index = static_cast<size_t>(current_frame_);
  // Both lists are checked because frames can be added or cleared after the images were loaded. On
  // false the vertices are left as they were.
  if (index >= frames_.size() || index >= frame_images_.size() || !frame_images_[index]) return false;
  const Frame& frame = frames_[index];
  Loom::Image& image = *frame_images_[index];
  const float width = static_cast<float>(image.GetWidth());
  const float height = static_cast<float>(image.GetHeight());
  float left, top, right, bottom;
  float uv[4] = {0, 0, 1, 1};
  // A size in either direction marks a part of a larger image. Size 64 by 32 at position (0, 0)
  // gives left -32 and top -16; the right edge comes from the uv range, so 0.25 to 0.5 of a
  // 256-pixel width adds 64 and gives 32. The halves are whole pixels: 65 / 2 is 32.
  if (frame.size[0] != 0 || frame.size[1] != 0) {
    left = static_cast<float>(frame.position[0] - frame.size[0] / 2);
    top = static_cast<float>(frame.position[1] - frame.size[1] / 2);
    right = left + (frame.uv[2] - frame.uv[0]) * width;
    bottom = top + (frame.uv[3] - frame.uv[1]) * height;
    std::copy(frame.uv, frame.uv + 4, uv);
  } else {
    left = -width / 2;
    top = -height / 2;
    right = left + width;
    bottom = top + height;
  }
  auto corner = [](float x, float y, float u, float v) {
    ChunkVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.u = vertex.second_u = u;
    vertex.v = vertex.second_v = v;
    return vertex;
  };
  // The y values change sign, so a top of -16 becomes a corner at y = 16.
  const ChunkVertex a = corner(left, -top, uv[0], uv[1]);
  const ChunkVertex b = corner(right, -top, uv[2], uv[1]);
  const ChunkVertex c = corner(left, -bottom, uv[0], uv[3]);
  const ChunkVertex d = corner(right, -bottom, uv[2], uv[3]);
  // The triangles a, b, c and d, c, b share the edge between b and c and run in the same winding
  // direction.
  vertices[0] = a;
  vertices[1] = b;
  vertices[2] = c;
  vertices[3] = d;
  vertices[4] = c;
  vertices[5] = b;
  return true;
}

void MapVideoTextureController::update(float time) {
  auto* map = dynamic_cast<Map*>(target());
  if (!map) return;
  // The texture may have been replaced by a still image since the controller was attached; the
  // cast then gives null and the time is ignored.
  if (auto* video = dynamic_cast<Loom::VideoImage*>(map->texture().get())) video->SetTime(time);
}

}  // namespace quern::loom::a3d
