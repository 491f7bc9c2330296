/*
 * Keeps the image's interface pointer current; Rebuild leaves null without an owning application
 * or when its interface has another type.
 */
#include "framework/d3d/d3d_image.h"

#include "framework/d3d/d3d_interface.h"
#include "framework/shell/loom_app_base.h"

namespace Loom {

D3DImage::D3DImage(LoomAppBase* app, D3DInterface* d3dInterface)
    : D3DForwardingImage<MemoryImage>(app), mD3DInterface(d3dInterface) {}

void D3DImage::Rebuild() {
  mD3DInterface = mOwnerApp ? dynamic_cast<D3DInterface*>(mOwnerApp->GetD3DInterface()) : nullptr;
}

}  // namespace Loom
