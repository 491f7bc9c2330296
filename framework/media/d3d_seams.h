#pragma once
// What the drawing context and the images need of the Direct3D rendering, which supplies the
// bodies: the screen image's type, the render-target images the fader captures into, and the
// per-image texture data.
#include <functional>
#include <memory>

#include "framework/media/image.h"

namespace Loom {

// The image that stands for the back buffer. The Direct3D interface's screen derives from it;
// the drawing context only asks whether its destination is one.
class D3dScreenImage : public Image {};

// Makes an empty render-target image (premultiplied alpha), sized later with Create. The
// Direct3D interface installs it; without one nothing can be captured.
using RenderTargetFactory = std::function<std::shared_ptr<Image>()>;
void SetRenderTargetFactory(RenderTargetFactory factory);
std::shared_ptr<Image> MakeRenderTargetImage();

// The Direct3D side of a memory image, owned by the Direct3D interface.
class TextureData {
public:
  virtual ~TextureData() = default;
  // Bytes held by the textures.
  virtual int GetMemorySize() = 0;
  // Reads one pixel back from the texture piece covering (x, y).
  virtual Color GetPixel(int x, int y) = 0;
};

}  // namespace Loom
