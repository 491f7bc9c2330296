#pragma once
// What textures, surfaces and vertex buffers share: the device that made them, their pool and
// usage, and the reference count the device checks before a Reset.
#include <atomic>

#include "d3d9/d3d9.h"
#include "platform/d3d9/live.h"

namespace platform {
namespace d3d9 {

class Device;

class Resource : public LiveObject {
 public:
  Device* device() const { return device_; }
  virtual D3DPOOL pool() const { return pool_; }
  virtual DWORD usage() const { return usage_; }
  virtual ULONG references() const = 0;

 protected:
  // A standalone resource registers with its device, which outlives it; a texture's level
  // surface is part of its texture and does not.
  Resource(Device* device, D3DPOOL pool, DWORD usage, bool standalone);
  ~Resource() override;

 private:
  Device* device_;
  D3DPOOL pool_;
  DWORD usage_;
  bool standalone_;
};

// The plain COM reference count of a standalone object.
class RefCount {
 public:
  ULONG add() { return ++count_; }
  ULONG release() { return --count_; }
  ULONG value() const { return count_.load(); }

 private:
  std::atomic<ULONG> count_{1};
};

}  // namespace d3d9
}  // namespace platform
