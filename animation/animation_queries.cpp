// Questions about a posed animation: where a named point lies, what it covers, which colour it
// has at one point, and drawing it at a place and size.
#include <algorithm>
#include <memory>

#include "animation/animation.h"
#include "animation/pixel_target.h"
#include "framework/d3d/rt_image.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "q/scope_profiler.h"

namespace quern::loom::a3d {

math::Matrix4 Animation::get_transformation(const std::string& name, float time) {
  const auto found = named_transformations.find(name);
  if (found == named_transformations.end()) return math::Matrix4();
  quern::g::TransformationController& track = found->second;
  // The track is evaluated here because `set_time` does not touch named tracks; the requested time
  // may differ from the scene's.
  const float track_time = track.evaluate(time);
  math::Matrix4 m;
  multiply(m, track.matrix(), track.compose(track_time));
  // The camera is the one the last set_time chose: asking does not move the scene.
  return multiply(m, m, camera_chain());
}

Animation::Bounds Animation::dimensions(float time) {
  ScopeProfiler scope("a3d::Animation::dimensions");
  get_render_chunks(time);
  if (render_chunks.empty()) return Bounds();
  // The bounds start inverted so that the first vertex sets all four sides. Chunks without
  // vertices leave them inverted, which `get_pixel` tests for.
  Bounds b{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  for (const std::shared_ptr<RenderChunk>& chunk : render_chunks) {
    if (!chunk) continue;
    for (const ChunkVertex& v : chunk->vertices) {
      b.min_x = std::min(b.min_x, v.x);
      b.min_y = std::min(b.min_y, v.y);
      b.max_x = std::max(b.max_x, v.x);
      b.max_y = std::max(b.max_y, v.y);
    }
  }
  return b;
}

uint32_t Animation::get_pixel(const math::Vector2<float>& point, float time, bool software, float scale) {
  ScopeProfiler scope("a3d::Animation::get_pixel()");
  const Bounds r = dimensions(time);
  if (r.max_x < r.min_x || r.max_y < r.min_y) return 0;
  // Returns before the costly drawing. Because the whole condition is negated, a NaN coordinate
  // ends here too.
  if (!(point.x >= r.min_x && point.x < r.max_x && point.y >= r.min_y && point.y < r.max_y)) return 0;
  ScopeProfiler global("Animation::get_pixel() [global]", true);
  if (software) {
    Loom::MemoryImage image;
    image.Create(2, 2);
    // Only this pixel is read back, so only it is cleared; it stays 0 where nothing is drawn.
    image.GetBits()[0] = 0;
    Loom::Graphics g(&image);
    // Moves the asked point onto pixel (0, 0): at scale 1 the point (30, 40) is drawn with an
    // offset of (-30, -40).
    render_at(g, -point.x, -point.y, time, scale, 255, 255, 255, 255, -1);
    return image.GetBits()[0];
  }
  // Held by reference so that the image created on first use is stored for later calls.
  std::shared_ptr<Loom::RTImage>& target = pixel_render_target();
  if (!target) {
    target = std::make_shared<Loom::RTImage>(Loom::CurrentApp);
    target->Create(2, 2);
  }
  Loom::Graphics g(target.get());
  g.BeginDraw();
  render_at(g, -point.x, -point.y, time, scale, 255, 255, 255, 255, -1);
  g.EndDraw();
  return target->GetPixel(0, 0).ToInt();
}

// `out` is not cleared, so several names can be gathered in one list. The pointers share
// ownership, so found objects outlive a reload but no longer belong to the scene.
void Animation::find_objects(const std::string& name, std::vector<ObjectPtr>& out) const {
  for (const ObjectPtr& object : objects)
    if (object && object->name() == name) out.push_back(object);
}

void Animation::render_at(Loom::Graphics& g, float x, float y, float time, float scale, int red, int green,
                          int blue, int alpha, int draw_mode) {
  math::Matrix4 m;
  // Scaling comes before the move, so the position itself is not scaled: at scale 2 and position
  // (10, 5), the point (3, 4) lands on (16, 13).
  m.scale(math::Vector4<float>(scale, scale, scale, 1));
  m.translate(x, y, 0);
  render(g, m, time, red, green, blue, alpha, draw_mode, -1);
}

}  // namespace quern::loom::a3d
