#pragma once
// The framework's renderer: it owns the Direct3D device wrapper for the main window, the screen
// image and the frame batch, keeps the texture data of every image drawn through it, and
// brackets the frames. The application object makes exactly one and keeps it for the program's
// life.
#include <atomic>
#include <memory>
#include <set>

#include "d3d9/d3d9.h"
#include "framework/d3d/d3d_screen_image.h"
#include "framework/d3d/texture_limits.h"
#include "framework/media/color.h"
#include "framework/media/tri_vertex.h"
#include "framework/shell/app_services.h"
#include "q/critical_section.h"
#include "q/g/d3d/batch_renderer.h"
#include "q/g/d3d/vertex_formats.h"

namespace quern::g::d3d {
class Device;
}

namespace Loom {

class BaseCursorDrawer;
class Graphics;
class Image;
class LoomAppBase;
class Matrix3;
class MemoryImage;
struct Point2f;
struct TexRect;

// A render-target image as the interface tracks it: its texture data lives in its memory image,
// and it lets its target go when the device drops its video memory.
class RenderTarget {
public:
  virtual ~RenderTarget() = default;
  virtual MemoryImage& GetTargetImage() = 0;
  virtual void cleanup() = 0;
};

class D3DInterface : public AppDirect3D {
public:
  explicit D3DInterface(LoomAppBase* app);
  ~D3DInterface() override;
  D3DInterface(const D3DInterface&) = delete;
  D3DInterface& operator=(const D3DInterface&) = delete;

  // The application object's view.
  bool OpenDevice(HWND window, bool windowed) override;
  void ReleaseDevice() override;
  int GetRefreshRate() override { return mRefreshRate; }
  double GetRefreshPeriodMs() override { return 1000.0 / mRefreshRate; }
  int GetWidth() override { return mWidth; }
  int GetHeight() override { return mHeight; }
  int GetClientWidth() override { return mClientWidth; }
  int GetClientHeight() override { return mClientHeight; }
  ScreenRect GetWindowRect() override { return mPresentRect; }
  bool PresentFrame(const RECT* rect) override;
  D3dScreenImage* GetScreen() override { return mScreen; }
  bool UseCursorImage(const std::shared_ptr<Image>& image) override;
  bool ClearCursorImage() override;
  void MoveCursor(int x, int y) override;
  bool GetCursorPosition(int* x, int* y) override;
  // The interface keeps no statistics of its own frames.
  void ResetFrameStatistics() override {}
  quern::CriticalSection& GetLock() override { return mLock; }
  void DropImageTexture(RegisteredImage* image) override;

  // False for a success code; a failure is written to the registry and the log, and is true.
  bool CheckDXError(HRESULT result, const char* text);
  // The frame bracket; calls must be balanced.
  void BeginDrawing();
  void EndDrawing();
  bool FinishFrame();
  bool InstallCursorDrawer(const std::shared_ptr<BaseCursorDrawer>& drawer);
  void AddRenderTarget(RenderTarget* target);
  void RemoveRenderTarget(RenderTarget* target);
  // Drops the texture data of every image and the render targets' targets; the device runs it
  // before it frees its video memory, and the application when it lets its resources go.
  void DropDeviceResources();

  // The image's texture data, made or brought up to date; false without usable textures.
  bool PrepareImageTexture(MemoryImage& image);
  void DropImageTexture(MemoryImage& image);

  // Drawing states and untextured primitives. Draw modes: 0 normal, 1 additive, 2 multiply.
  bool ApplyGraphicsStates(Graphics* g);
  bool StartPrimitive(Graphics* g);
  void ApplyBlendMode(int drawMode, const Color& color, Image* image, Graphics* g);
  static void SetLinearFiltering(quern::g::d3d::Device& device, bool on);
  void FillRect(const Rect& rect, const Color& color, int drawMode, Graphics* g);
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode, Graphics* g);
  void FillPolygon(const int* points, int count, const Rect* clip, const Color& color, int drawMode, int dx, int dy,
                   Graphics* g);

  // Image blits; every transformed form reduces to BlitMatrix.
  void Blit(MemoryImage* source, float x, float y, const Rect& sourceRect, const Color& color, int drawMode,
            Graphics* g, bool linear);
  void BlitMatrix(MemoryImage* source, const Rect* clip, const Color& color, int drawMode, const Rect& sourceRect,
                  const Matrix3& matrix, bool linear, Graphics* g, float x, float y, bool centred);
  void BlitClipped(MemoryImage* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                   const Color& color, int drawMode, Graphics* g);
  void BlitMirrored(MemoryImage* source, float x, float y, const Rect& sourceRect, const Color& color, int drawMode,
                    Graphics* g, bool linear);
  void BlitStretched(MemoryImage* source, const Rect& dest, const Rect& sourceRect, const Rect* clip,
                     const Color& color, int drawMode, bool quick, Graphics* g, bool mirror);
  void BlitRotated(MemoryImage* source, float x, float y, const Rect* clip, const Color& color, int drawMode,
                   double angle, float centerX, float centerY, const Rect& sourceRect, Graphics* g);

  // Textured triangles: in screen pixels moved by (x, y), or in model space through the
  // context's world, view, projection and texture matrices.
  void BlitTriangles(const TriVertex (*triangles)[3], int count, const Color& color, int drawMode,
                     MemoryImage* source, Graphics* g, float x, float y, bool linear, const TexRect& sourceRect,
                     const TexRect& maskRect);
  void BlitTriangleList(const TriVertex* const* triangles, int count, const Color& color, int drawMode,
                        MemoryImage* source, Graphics* g, float x, float y, bool linear, const TexRect& sourceRect,
                        const TexRect& maskRect);

  quern::g::d3d::Device* GetDevice() const { return mDevice; }
  IDirect3D9* GetDirect3D() const { return mD3D; }
  quern::g::d3d::BatchRenderer<quern::g::d3d::_D3DTLVERTEX>& GetBatch() { return *mBatch; }
  bool IsTextured(MemoryImage* image);

  HWND mWindow = nullptr;
  int mWidth = 640;
  int mHeight = 480;
  int mClientWidth = 0;
  int mClientHeight = 0;
  int mRefreshRate = 60;
  int mDrawDepth = 0;
  IDirect3D9* mD3D = nullptr;
  D3DVIEWPORT9 mViewport = {};
  ScreenRect mPresentRect;
  bool mFrameStarted = false;
  bool mWindowed = true;
  std::set<MemoryImage*> mTexturedImages;
  std::set<RenderTarget*> mRenderTargets;
  int mFrameMillis = 16;
  // Written by the cursor thread.
  std::atomic<int> mCursorX{0};
  std::atomic<int> mCursorY{0};
  quern::CriticalSection mLock;
  LoomAppBase* mApp;
  quern::g::d3d::Device* mDevice = nullptr;
  std::shared_ptr<BaseCursorDrawer> mCursor;
  D3dScreenImage* mScreen = nullptr;
  quern::g::d3d::BatchRenderer<quern::g::d3d::_D3DTLVERTEX>* mBatch = nullptr;

private:
  bool SetUpDevice_();
  void FitViewport_();
  void CloseFrameLevel_();
  void DeleteTextureData_(MemoryImage& image);

  std::atomic<bool> mCursorKnown{false};
  // The application's draw count at the last presentation.
  int mDrawCountAtPresent = 0;
};

}  // namespace Loom
