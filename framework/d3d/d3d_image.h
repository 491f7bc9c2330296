#pragma once
// A memory image whose drawing operations go to the Direct3D interface instead of its pixels;
// the base of the render-target image. Without an interface its drawing does nothing.
#include "framework/d3d/d3d_forwarding.h"
#include "framework/media/memory_image.h"

namespace Loom {

class D3DImage : public D3DForwardingImage<MemoryImage> {
public:
  D3DImage(LoomAppBase* app, D3DInterface* d3dInterface);

  // Takes the application's current interface: it may have replaced the one this image had.
  void Rebuild() override;

  D3DInterface* mD3DInterface;

protected:
  D3DInterface* ForwardTarget_() const override { return mD3DInterface; }
};

}  // namespace Loom
