#include "framework/media/d3d_seams.h"

namespace Loom {

namespace {

RenderTargetFactory& Factory() {
  static RenderTargetFactory factory;
  return factory;
}

}  // namespace

void SetRenderTargetFactory(RenderTargetFactory factory) { Factory() = std::move(factory); }

std::shared_ptr<Image> MakeRenderTargetImage() {
  if (!Factory()) return nullptr;
  return Factory()();
}

}  // namespace Loom
