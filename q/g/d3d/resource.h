#pragma once
// Objects of the wrapper that own video memory. A resource stays registered with its device for
// its whole life, so that before a reset the device can make it let go of its default-pool
// Direct3D objects; the resource builds them again at its next use.
#include "d3d9/d3d9.h"

namespace quern::g::d3d {

class Device;

class Resource {
 public:
  // Registers with the device when there is one, then calls on_device_attached.
  explicit Resource(Device* device);
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  virtual ~Resource();

  // Builds the Direct3D objects again after a reset.
  virtual void restore_video_mem() {}
  // Releases the default-pool Direct3D objects before a reset.
  virtual void free_video_mem() {}
  virtual void on_device_attached() {}

  Device* device() const { return device_; }

 private:
  Device* device_;
};

// A resource over one Direct3D object, holding one reference to it.
class ResourceD3D : public Resource {
 public:
  explicit ResourceD3D(Device* device) : Resource(device) {}
  ~ResourceD3D() override;

 protected:
  // Releases the object, if any, and holds `object` (its reference is taken over).
  void set_d3d_object_(IUnknown* object);
  IUnknown* d3d_object_ = nullptr;
};

}  // namespace quern::g::d3d
