#pragma once
// A material's texture map: a texture file or a list of sprite frames, a video when one lies
// beside the texture, and the texture matrix and wrap flags used to draw it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/controlled_obj.h"
#include "animation/texture_cache.h"
#include "q/math/matrix4.h"

namespace Loom {
class Image;
}

namespace quern::loom::a3d {

// A vertex of the drawing context's textured triangles: nine 4-byte fields.
struct ChunkVertex {
  float x = 0;
  float y = 0;
  float z = 0;
  float rhw = 1.0f;
  float u = 0;
  float v = 0;
  float second_u = 0;
  float second_v = 0;
  uint32_t color = 0;
};
static_assert(sizeof(ChunkVertex) == 36, "the drawing context reads 36-byte vertices");

class Map : public quern::g::ControlledObj {
 public:
  struct Frame {
    std::string name;
    float uv[4] = {0, 0, 0, 0};  // u_min, v_min, u_max, v_max as fractions of the image
    int32_t position[2] = {0, 0};  // centre in the sprite, pixels
    int32_t size[2] = {0, 0};      // nominal size, pixels
  };
  using ImagePtr = std::shared_ptr<Loom::Image>;

  Map() = default;
  // Images are shared; the copy gets clones of the controllers, an assignment shares them.
  Map(const Map& other) = default;
  Map& operator=(const Map& other) = default;

  // Loads the images: a video beside the texture name, else the cached texture or frames.
  void load_texture(AnimationLoaderBase& loader, const std::string& folder, int message_mode);
  // Replaces the video controller; nothing unless the texture is a video.
  void attach_video_controller(bool loop);

  // An index outside the loaded frames shows no texture.
  void set_frame(int index);
  void set_texture(const ImagePtr& image) { texture_ = image; }
  void set_video_looping();
  // False for a map with frames or another texture name (case and extension ignored).
  bool replace_texture(const std::string& name, const ImagePtr& image);
  void set_texture_name(const std::string& name) { texture_name_ = name; }
  void clear_frames() { frames_.clear(); }
  void add_frame(const std::string& name);

  // Its own size plus the lengths of its texture and video names, plus two.
  size_t memory_size() const { return sizeof(Map) + texture_name_.size() + video_name_.size() + 2; }

  // Six vertices (two triangles) of the current frame; false when there is nothing to draw.
  bool sprite_quad(ChunkVertex (&vertices)[6]) const;

  const ImagePtr& texture() const { return texture_; }
  math::Matrix4& texture_matrix() { return texture_matrix_; }
  const math::Matrix4& texture_matrix() const { return texture_matrix_; }
  const std::vector<Frame>& frames() const { return frames_; }
  std::vector<Frame>& frames() { return frames_; }
  const std::vector<ImagePtr>& frame_images() const { return frame_images_; }
  int current_frame() const { return current_frame_; }
  const std::string& texture_name() const { return texture_name_; }
  const std::string& video_name() const { return video_name_; }
  const std::string& folder() const { return folder_; }
  bool wrap_u() const { return wrap_u_; }
  bool wrap_v() const { return wrap_v_; }
  void set_wrap(bool u, bool v) { wrap_u_ = u; wrap_v_ = v; }
  bool video_looping() const { return video_looping_; }

 private:
  friend void read_map(io::IStream& stream, Map& map);

  std::string texture_name_;
  std::string video_name_;
  std::vector<Frame> frames_;
  std::vector<ImagePtr> frame_images_;
  ImagePtr texture_;
  std::string folder_;
  int current_frame_ = 0;
  bool wrap_v_ = true;
  bool wrap_u_ = true;
  bool video_looping_ = false;
  math::Matrix4 texture_matrix_;
};

// The first two elements of the row (u, v, 1, 1) times a texture matrix.
inline void texture_coordinates(const math::Matrix4& m, float u, float v, float& out_u, float& out_v) {
  out_u = u * m(0, 0) + v * m(1, 0) + m(2, 0) + m(3, 0);
  out_v = u * m(0, 1) + v * m(1, 1) + m(2, 1) + m(3, 1);
}

// Reads a map record; its frames replace the old list. A failed read leaves the stream failed.
void read_map(io::IStream& stream, Map& map);

// Keeps its map's video at the animation's time.
class MapVideoTextureController : public quern::g::Controller {
 public:
  void update(float time) override;
};

}  // namespace quern::loom::a3d
