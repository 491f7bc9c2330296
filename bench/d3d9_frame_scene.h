#pragma once
// The frame both renderers draw: an 800x600 opaque background, then 150 alpha-tested,
// alpha-blended 128x128 sprites (SRCALPHA/INVSRCALPHA, point sampling, texture times vertex
// colour), all inside the frame: 2.94 Mpixel of fill.
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9_frame {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSpriteSize = 128;
constexpr int kSprites = 150;

struct Placed {
  int x, y;       // top-left pixel
  int texture;    // index into FrameScene::sprites
  uint32_t tint;  // ARGB vertex colour
};

struct FrameScene {
  std::vector<uint32_t> background;            // kWidth x kHeight ARGB, opaque
  std::vector<std::vector<uint32_t>> sprites;  // kSpriteSize^2 ARGB each
  std::vector<Placed> placed;
};

FrameScene make_frame_scene();

// A renderer of the frame; `frame()` draws one whole frame and leaves its pixels readable.
class FrameRenderer {
 public:
  virtual ~FrameRenderer() = default;
  virtual void frame() = 0;
  // The last frame as ARGB rows from the top (alpha not compared).
  virtual std::vector<uint32_t> pixels() = 0;
};

// Through the simulated Direct3D 9 device and its software rasterizer.
// read_back: every frame ends copying the back buffer out, as the peer's ends in glReadPixels.
FrameRenderer* make_soft_renderer(const FrameScene& scene, std::string* error, bool read_back = false);
// Mesa over EGL surfaceless into a framebuffer object, read back each frame; null with the
// reason when no such context can be made. `renderer` gets GL_RENDERER.
FrameRenderer* make_gl_renderer(const FrameScene& scene, std::string* renderer, std::string* error);

}  // namespace d3d9_frame
