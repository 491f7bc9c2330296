#pragma once
// One Direct3D device: creation from a DeviceMode, presentation with loss handling and restore,
// the caches of every state set on it, its resources, palettes and dynamic vertex buffers.
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <memory>
#include <vector>

#include "q/g/d3d/adapter_caps.h"
#include "q/g/d3d/device_mode.h"

namespace quern::g::d3d {

class Font;
class Resource;
class ShadersDictionary;
class ShadersProcessor;
class Surface;
class VertexBuffer;

// Counters of the current scene, zeroed by begin_scene.
struct SceneStats {
  uint32_t triangles = 0;
  uint32_t render_state_sets = 0;
  uint32_t stage_state_sets = 0;
  uint32_t sampler_state_sets = 0;
  uint32_t texture_sets = 0;
  uint32_t draw_calls = 0;
  uint32_t stream_source_sets = 0;
};

class TextureContext {
 public:
  static const uint32_t kMaxPalettes = 16384;

  // Registered resources, not owned.
  std::vector<Resource*> resources;
  std::vector<boost::shared_ptr<VertexBuffer>> shared_vertex_buffers;
  std::vector<boost::shared_ptr<Resource>> shared_index_buffers;
  // The pool of Device::dynamic_vertex_buffer, in creation order.
  std::vector<boost::shared_ptr<VertexBuffer>> dynamic_vertex_buffers;
  std::vector<boost::shared_ptr<Resource>> dynamic_index_buffers;
  // Per slot: in use, and 256 entries (null once freed).
  std::vector<uint8_t> palette_used;
  std::vector<std::unique_ptr<PALETTEENTRY[]>> palettes;
  boost::function<void()> before_reset;
};

class Device {
 public:
  static const int kStages = 8;
  static const int kStageStates = 48;
  static const int kSamplerStates = 16;
  static const int kStreams = 16;
  static const int kTransforms = 16;

  // Makes the shader processor and dictionary and gives every cache its starting value; no
  // Direct3D call.
  Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  virtual ~Device();

  // ---- life ---------------------------------------------------------------------------------
  // Creates the Direct3D device (a windowed mode takes the desktop format and refresh rate 0,
  // written back into `mode`) and its debug font. CreateDevice is tried twice; the second
  // failure raises ExcD3d.
  void create(DeviceMode& mode);
  // Shows the back buffer; a lost device is restored once Direct3D allows a reset.
  void present(const RECT* source, const RECT* destination, HWND window);
  // Resets a lost device and writes its states and palettes back.
  void restore();
  // Releases everything of the Direct3D device and the device; create may follow.
  void free();
  // Unbinds everything, runs the before-reset hook and makes every resource free its video
  // memory.
  void free_all_video_mem();

  void register_resource(Resource* resource);
  void unregister_resource(Resource* resource);
  void set_before_reset_hook(const boost::function<void()>& hook) { context_->before_reset = hook; }

  IDirect3DTexture9* create_direct3d_texture(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t levels,
                                             DWORD usage, D3DPOOL pool);
  IDirect3DVertexBuffer9* create_vertex_buffer(uint32_t size, DWORD usage, DWORD fvf, D3DPOOL pool);
  // A buffer of the dynamic pool with room for `count` vertices (at least 10000) of `stride`.
  VertexBuffer* dynamic_vertex_buffer(DWORD fvf, uint32_t stride, uint32_t count, DWORD usage);

  // Fits a texture size to the device: zero sizes, limits, powers of two, squares, aspect.
  void fit_texture_size(uint32_t& width, uint32_t& height) const;
  // The texture format standing in for `format` with `usage` (0: none).
  D3DFORMAT pel_equ(D3DFORMAT format, DWORD usage);

  // ---- states -------------------------------------------------------------------------------
  void set_render_state(D3DRENDERSTATETYPE state, DWORD value);
  void set_texture_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  void set_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
  void set_texture(DWORD stage, IDirect3DBaseTexture9* texture);
  void set_stream_source(UINT stream, IDirect3DVertexBuffer9* buffer, UINT stride, UINT offset);
  // Only when one of the three differs from the cache.
  void bind_stream_source(UINT stream, IDirect3DVertexBuffer9* buffer, UINT stride, UINT offset);
  // VIEW, PROJECTION, WORLD and TEXTURE0-7 are remembered; other types only reach Direct3D.
  void set_transform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& matrix);
  void set_fvf(DWORD fvf);
  // On a mixed device, switches software vertex processing to what the shader needs.
  void set_vertex_shader(IDirect3DVertexShader9* shader, DWORD required_version);
  void set_pixel_shader(IDirect3DPixelShader9* shader, DWORD value);
  void set_viewport(const D3DVIEWPORT9& viewport);
  void get_viewport(D3DVIEWPORT9& viewport);
  // Only when the rectangle differs from the last one sent.
  void set_scissor_rect(const RECT& rect);
  // 0xFFFE0000 (no vertex shaders) for software vertex processing kinds.
  DWORD vertex_shader_version() const;

  void update_render_state_vals();
  void update_texture_stage_state_vals();
  void update_texture_vals();
  void reapply_states();

  // ---- drawing ------------------------------------------------------------------------------
  void begin_scene();
  void end_scene();
  // Stencil before z here; Direct3D takes z before stencil.
  void clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, DWORD stencil, float z);
  void draw_primitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count);
  void draw_primitive_up(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride);
  // Without a depth-stencil surface, z-enable and z-write are switched off.
  void set_render_target(Surface* target, Surface* depth_stencil);
  boost::shared_ptr<Surface> render_target_surface(DWORD index);
  boost::shared_ptr<Surface> depth_stencil_surface();

  // ---- palettes -----------------------------------------------------------------------------
  // The first free slot (a new one while fewer than 16384 exist) gets the entries.
  uint32_t pal_add(const PALETTEENTRY* entries);
  void pal_remove(uint32_t slot);
  void set_palette_entries(uint32_t slot, const PALETTEENTRY* entries);
  void set_current_palette(uint32_t slot);

  // ---- what is set --------------------------------------------------------------------------
  IDirect3DDevice9* d3d_device() const { return m_device_p; }
  const D3DPRESENT_PARAMETERS& present_parameters() const { return parameters_; }
  HWND window() const { return window_; }
  DeviceKind kind() const { return kind_; }
  AdapterCaps* adapter_caps() const { return adapter_caps_; }
  DeviceCaps* device_caps() const { return device_caps_; }
  BackBufferCaps* back_buffer_caps() const { return back_buffer_caps_; }
  const SceneStats& scene_stats() const { return stats_; }
  TextureContext& texture_context() { return *context_; }
  // Arial 11 bold, characters 32 to 128; made by create, deleted by free.
  Font* debug_font() const { return debug_font_.get(); }
  ShadersProcessor* shaders_processor() const { return shaders_processor_.get(); }
  ShadersDictionary* shaders_dictionary() const { return shaders_dictionary_.get(); }

  DWORD render_state(D3DRENDERSTATETYPE state) const { return state < 256 ? render_states_[state] : 0; }
  DWORD texture_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const;
  DWORD sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type) const;
  IDirect3DBaseTexture9* texture(DWORD stage) const { return stage < kStages ? textures_[stage] : nullptr; }
  struct StreamSource {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT stride = 0;
    UINT offset = 0;
  };
  const StreamSource& stream_source(UINT stream) const { return streams_[stream]; }
  // The cached matrix of a remembered type; null for other types.
  const D3DMATRIX* transform(D3DTRANSFORMSTATETYPE type) const;
  DWORD fvf() const { return fvf_; }
  IDirect3DVertexShader9* vertex_shader() const { return vertex_shader_; }
  IDirect3DPixelShader9* pixel_shader() const { return pixel_shader_; }
  const D3DVIEWPORT9& viewport() const { return viewport_; }
  const RECT& scissor_rect() const { return scissor_; }

 private:
  void set_default_states_();
  DWORD max_stages_() const;
  DWORD max_streams_() const;

  SceneStats stats_;
  std::unique_ptr<TextureContext> context_;
  IDirect3DDevice9* m_device_p = nullptr;
  D3DPRESENT_PARAMETERS parameters_ = {};
  HWND window_ = nullptr;
  DeviceKind kind_ = HAL_SOFTWARE_VP;
  AdapterCaps* adapter_caps_ = nullptr;
  DeviceCaps* device_caps_ = nullptr;
  BackBufferCaps* back_buffer_caps_ = nullptr;

  DWORD render_states_[256];
  DWORD stage_states_[kStages][kStageStates];
  DWORD sampler_states_[kStages][kSamplerStates];
  IDirect3DBaseTexture9* textures_[kStages] = {};
  StreamSource streams_[kStreams];
  D3DMATRIX transforms_[kTransforms];
  IDirect3DVertexShader9* vertex_shader_ = nullptr;
  DWORD vertex_shader_required_ = 0;
  IDirect3DPixelShader9* pixel_shader_ = nullptr;
  DWORD pixel_shader_value_ = 0;
  DWORD fvf_ = 0;
  D3DVIEWPORT9 viewport_ = {};
  RECT scissor_ = {0, 0, 0, 0};

  std::unique_ptr<Font> debug_font_;
  // Nothing in the system drives them yet.
  boost::shared_ptr<ShadersProcessor> shaders_processor_;
  std::unique_ptr<ShadersDictionary> shaders_dictionary_;
};

}  // namespace quern::g::d3d
