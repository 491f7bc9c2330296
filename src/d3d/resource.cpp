/*
 * Registers a resource with its device, if any, until destruction and owns one Direct3D reference.
 */
#include "q/g/d3d/resource.h"

#include "q/g/d3d/device.h"

namespace quern::g::d3d {

Resource::Resource(Device* device) : device_(device) {
  if (!device_) return;
  device_->register_resource(this);
  on_device_attached();
}

Resource::~Resource() {
  if (device_) device_->unregister_resource(this);
}

ResourceD3D::~ResourceD3D() { set_d3d_object_(nullptr); }

void ResourceD3D::set_d3d_object_(IUnknown* object) {
  if (d3d_object_) d3d_object_->Release();
  // No AddRef: the caller's reference is taken over.
  d3d_object_ = object;
}

}  // namespace quern::g::d3d
