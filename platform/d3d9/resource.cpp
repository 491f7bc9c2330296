/*
 * Ties a standalone resource to its device's records, from construction to destruction; a level
 * surface passes false and is neither announced nor withdrawn.
 */
#include "platform/d3d9/resource.h"

#include "platform/d3d9/device.h"

namespace platform {
namespace d3d9 {

Resource::Resource(Device* device, D3DPOOL pool, DWORD usage, bool standalone)
    : LiveObject(standalone), device_(device), pool_(pool), usage_(usage), standalone_(standalone) {
  if (standalone_) device_->resource_created(this);
}

Resource::~Resource() {
  if (standalone_) device_->resource_destroyed(this);
}

}  // namespace d3d9
}  // namespace platform
