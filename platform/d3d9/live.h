#pragma once
// Every object the runtime hands out registers here while it lives, so that objects still
// referenced at exit are reported, and tests can ask what is alive.
#include <string>
#include <vector>

namespace platform {
namespace d3d9 {

class LiveObject {
 public:
  // An untracked object (a texture's level surface) is reported through its owner.
  explicit LiveObject(bool tracked = true);
  virtual ~LiveObject();
  LiveObject(const LiveObject&) = delete;
  LiveObject& operator=(const LiveObject&) = delete;

  // "IDirect3DTexture9 64x64 D3DFMT_A8R8G8B8 pool 1, 1 ref"
  virtual std::string describe() const = 0;
};

std::vector<std::string> describe_live_objects();
void set_leak_report(bool on);

// "D3DFMT_A8R8G8B8", or the number for a format without a name here.
std::string format_text(unsigned format);

}  // namespace d3d9
}  // namespace platform
