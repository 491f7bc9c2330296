#pragma once
// What the drawing context and the images need of the Direct3D rendering, which supplies the
// bodies: the screen image (the drawing context asks whether its destination is one), the
// render-target images the fader captures into, and the per-image texture data.
#include <functional>
#include <memory>

#include "framework/d3d/d3d_screen_image.h"
#include "framework/d3d/texture_data.h"
#include "framework/media/image.h"

namespace Loom {

// Makes an empty render-target image (premultiplied alpha), sized later with Create. The
// Direct3D interface installs it; without one nothing can be captured.
using RenderTargetFactory = std::function<std::shared_ptr<Image>()>;
void SetRenderTargetFactory(RenderTargetFactory factory);
std::shared_ptr<Image> MakeRenderTargetImage();

}  // namespace Loom
