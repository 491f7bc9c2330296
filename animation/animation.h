#pragma once
// A whole animation: its scene objects, cameras with the switch that picks one over time,
// named transformation tracks, the fog, and the sound list read from the file beside it. It
// has no clock of its own: whoever draws it brings it to a time.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/camera.h"
#include "animation/interpolator.h"
#include "animation/object.h"
#include "animation/transformation_controller.h"
#include "q/io/ptr.h"
#include "q/math/matrix4.h"
#include "q/math/vector2.h"

namespace Loom {
class Graphics;
}

namespace quern::loom::a3d {

class Animation {
 public:
  struct SoundInfo {
    std::string name;
    // One sound id holder per variant file found for the name.
    std::vector<std::shared_ptr<int>> ids;
    bool fade_in = false;
    bool looping = false;
    float start = 0;
    // 0: a playing instance is never stopped.
    float stop = 0;
  };
  // One object's screen-space triangles with its material, built for one time.
  struct RenderChunk {
    std::vector<ChunkVertex> vertices;
    Material* material = nullptr;
    // The largest projected z of the vertices.
    float max_depth = -1000000.0f;
    // Material alpha times object visibility.
    float alpha = 0;
  };
  // One object's model-space triangles with the matrices the device places them by.
  struct RenderChunkUT {
    std::vector<ChunkVertex> vertices;
    Material* material = nullptr;
    math::Matrix4 world;
    const math::Matrix4* texture_matrix = nullptr;
    const math::Matrix4* second_texture_matrix = nullptr;
    // View-space depth of the object's reference point plus its depth bias.
    float depth = 0;
    float alpha = 0;
    Object* object = nullptr;
  };

  // The rectangle the drawn animation covers.
  struct Bounds {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  };

  using CameraPtr = Ptr<Camera>;
  using CameraSwitch = quern::g::DiscreteInterpolator<quern::g::DiscreteKey<std::string>>;
  using CameraSwitchPtr = Ptr<CameraSwitch>;
  using ObjectPtr = std::shared_ptr<Object>;

  Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;
  ~Animation();

  // Brings every object, the current camera and the fog to the time; nothing for the time
  // already set.
  void set_time(float time);
  // The latest end among the ranges of all controllers and tracks, 0 when none has a range.
  float play_time() const;
  // Draws the animation at the time: colour components 0 to 255 tint it, a draw mode other than
  // -1 overrides every material's, a filter other than -1 draws only materials of that mode.
  // Through the device's transform when `render_untransformed` is set, else transformed here.
  void render(Loom::Graphics& g, const math::Matrix4& transformation, float time, int red, int green, int blue,
              int alpha, int draw_mode, int filter);
  // Screen-space triangles in batches of equal state.
  void render_t(Loom::Graphics& g, const math::Matrix4& transformation, float time, int red, int green, int blue,
                int alpha, int draw_mode, int filter);
  // One call per chunk with its world and texture matrices.
  void render_ut(Loom::Graphics& g, const math::Matrix4& transformation, float time, int red, int green, int blue,
                 int alpha, int draw_mode, int filter);
  // Builds the transformed chunks for the time, farthest first, unless they are built for it.
  void get_render_chunks(float time);
  // Builds the untransformed chunks unless they are built for this time and view.
  void get_render_chunks_ut(float time, const math::Matrix4& view);
  // The current camera's view, y flip, projection and viewport; the y flip alone without one.
  math::Matrix4 camera_chain() const;

  // Where the named track puts a point at the time, in the drawing space of the camera the last
  // `set_time` chose; the identity for a name without a track.
  math::Matrix4 get_transformation(const std::string& name, float time);
  // The bounds of the transformed chunks at the time; all 0 without chunks.
  Bounds dimensions(float time);
  // The ARGB colour drawn at the point (drawing space at scale 1) at the time, 0 outside the
  // bounds; the left and top edges are inside, the right and bottom ones outside. Drawn into a
  // memory image in software mode, else into the process's render target.
  uint32_t get_pixel(const math::Vector2<float>& point, float time, bool software, float scale);
  // Appends every object named exactly so, in object order.
  void find_objects(const std::string& name, std::vector<ObjectPtr>& out) const;
  // Draws scaled by `scale` about the origin, then moved to (x, y); no filter.
  void render_at(Loom::Graphics& g, float x, float y, float time, float scale, int red, int green, int blue,
                 int alpha, int draw_mode);

  // Drops both kinds of render chunks and forgets the times they and the scene were set for.
  void reset_render_chunks();

  // Every object's material loads its maps' images; `folder` is empty or ends with "/".
  void load_textures(AnimationLoaderBase& loader, const std::string& folder, int message_mode);
  // Offers the image to every object's diffuse map; true when one of them took it.
  bool set_texture(const std::string& name, const std::shared_ptr<Loom::Image>& image);
  // Its own size and that of every object.
  size_t memory_size() const;

  // Declared in this order on purpose: members go in the reverse of it.
  Camera* current_camera = nullptr;  // not owned
  std::map<std::string, CameraPtr> cameras;
  CameraSwitchPtr camera_switch;
  std::string current_camera_name;
  std::vector<ObjectPtr> objects;
  std::map<std::string, quern::g::TransformationController> named_transformations;
  float chunks_time = -1.0f;
  float chunks_ut_time = -1.0f;
  float scene_time = -1.0f;
  math::Matrix4 chunks_ut_view;
  std::vector<std::shared_ptr<RenderChunk>> render_chunks;
  std::vector<std::shared_ptr<RenderChunkUT>> render_chunks_ut;
  bool render_untransformed = false;
  Fog fog;
  int32_t extra_values[2] = {-1, -1};
  std::vector<std::shared_ptr<SoundInfo>> sounds;
  bool loop = false;
};

// An animation file after the stream header, versions 0 to 7 (a larger one reads as 7). The
// animation is emptied first; fog, drawing path, extra values and loop flag stay until the
// file sets them. A failure leaves what was read, the failing object included.
void read_animation(io::IStream& stream, Animation& animation);
// A sound list after the stream header, appended to the animation's sounds; its last byte
// is the loop flag.
void read_sound_list(io::IStream& stream, Animation& animation);

}  // namespace quern::loom::a3d
