/*
 * Keeps one installed factory and makes render-target images through it; with none installed the
 * result is null, which callers must expect.
 */
#include "framework/media/d3d_seams.h"

#include "framework/media/installed.h"

namespace Loom {

void SetRenderTargetFactory(RenderTargetFactory factory) { InstalledSlot<RenderTargetFactory>() = std::move(factory); }

std::shared_ptr<Image> MakeRenderTargetImage() {
  if (!InstalledSlot<RenderTargetFactory>()) return nullptr;
  return InstalledSlot<RenderTargetFactory>()();
}

}  // namespace Loom
