#pragma once
// Scenes drawn through the simulated device into a render-target texture, with the software
// rasterizer installed at a chosen thread count. Textures are filled from functions of (x, y)
// giving A8R8G8B8 values, packed into the texture's format here (not by the rasterizer's code).
#include <cstdint>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "vertex_layouts.h"
#include "d3d9/d3d9.h"
#include "platform/d3d9/raster/device_rasterizer.h"
#include "platform/testing/d3d9.h"
#include "win32/window.h"

namespace raster_scene {

using platform::testing::d3d::Pixels;

using raster_vertices::MeshVertex;
using raster_vertices::TlVertex;

constexpr DWORD kTlFvf = 0x2C4;
constexpr DWORD kMeshFvf = 0x2C2;

inline TlVertex tl(float x, float y, uint32_t diffuse = 0xFFFFFFFFu, float u = 0, float v = 0, float z = 0,
                   float rhw = 1) {
  return TlVertex{x, y, z, rhw, diffuse, 0, u, v, u, v};
}
// A quad as a strip at the engine's -0.5 offset, covering pixels [x0, x1) x [y0, y1).
std::vector<TlVertex> sprite(float x0, float y0, float x1, float y1, uint32_t diffuse = 0xFFFFFFFFu,
                             float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);

class SceneDevice {
 public:
  // lockable_back_buffer: the device's own back buffer (X8R8G8B8) may be locked.
  SceneDevice(int width, int height, D3DFORMAT target_format, bool lockable_back_buffer = false);
  ~SceneDevice();
  SceneDevice(const SceneDevice&) = delete;
  SceneDevice& operator=(const SceneDevice&) = delete;

  IDirect3DDevice9* operator->() const { return device_; }
  IDirect3DDevice9* device() const { return device_; }
  int width() const { return width_; }
  int height() const { return height_; }
  D3DFORMAT target_format() const { return format_; }
  IDirect3DSurface9* back_buffer() const { return back_; }

  // A managed texture the scene keeps until it ends.
  IDirect3DTexture9* texture(D3DFORMAT format, int width, int height, const std::function<uint32_t(int, int)>& argb);
  IDirect3DTexture9* p8_texture(int width, int height, const std::function<uint8_t(int, int)>& index);

  // The states the engine starts each frame with: blending SRCALPHA/INVSRCALPHA, no lighting,
  // no culling, stage 0 modulating texture and diffuse, point sampling, clamped.
  void frame_defaults();
  void draw(D3DPRIMITIVETYPE type, UINT count, const std::vector<TlVertex>& vertices);
  void draw(D3DPRIMITIVETYPE type, UINT count, const std::vector<MeshVertex>& vertices);
  void rs(D3DRENDERSTATETYPE state, DWORD value);
  void tss(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  void samp(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);

  Pixels pixels() const;

 private:
  int width_;
  int height_;
  D3DFORMAT format_;
  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DTexture9* target_ = nullptr;
  IDirect3DSurface9* surface_ = nullptr;
  IDirect3DSurface9* back_ = nullptr;  // the device's own target, put back at the end
  std::vector<IDirect3DTexture9*> textures_;
};

struct Scene {
  std::string name;
  int width;
  int height;
  D3DFORMAT target;
  uint32_t clear;  // ARGB the target starts with
  void (*draw)(SceneDevice& d);
};

inline void PrintTo(const Scene& scene, std::ostream* os) { *os << scene.name; }

const std::vector<Scene>& scenes();

// Draws a scene inside BeginScene/EndScene with the software rasterizer at `threads` threads;
// `deferred` off fills every draw before the next one is made.
Pixels render(const Scene& scene, int threads, bool specialised_spans = true, bool deferred = true);

}  // namespace raster_scene
