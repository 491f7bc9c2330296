#pragma once
// The framework's abstract drawable image: size, path, cels and their animation, and the atlas
// parent it may be a window into. Drawing reaches an image only through its virtual operations,
// which the drawing context calls after translating and clipping; the base draws nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/media/cel_animation.h"
#include "framework/media/color.h"
#include "framework/media/tri_vertex.h"
#include "framework/shell/matrix.h"

namespace Loom {

class Graphics;

// One row of a span fill.
struct Span {
  int y;
  int x;
  int width;
};

class Image {
public:
  // Scoped access to the 32-bit pixels (alpha 24-31, red 16-23, green 8-15, blue 0-7) of a
  // rectangle. Mode 1 reads only; 0, 2 and 3 may write, 2 is what writers pass.
  class Lock {
  public:
    Lock(Image* image, const Rect& rect, int mode);
    virtual ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    Image* mImage;
    Rect mRect;
    int mMode;
    uint32_t* mBits = nullptr;  // null when the image gave no pixels
    int mPitch = 0;             // bytes from one row to the next
  };

  Image() = default;
  // Shares the atlas parent but starts the atlas rectangle at zero; the animation is copied.
  Image(const Image& other);
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  virtual int GetMemorySize();
  virtual bool FillPolygon(const Point2f* vertices, int count, const Rect& clip, const Color& color, int drawMode,
                           float translateX, float translateY, bool flag);
  virtual void do_lock(Lock* lock, const Rect& rect, int mode) {}
  virtual void do_unlock(Lock* lock) {}
  virtual Color do_get_pixel(int x, int y);
  virtual void FillRect(const Rect& rect, const Color& color, int drawMode) {}
  virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
  virtual void ClearRect(const Rect& rect) {}
  virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {}
  virtual void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {}
  virtual void FillSpans(const Span* spans, int count, const Color& color, int drawMode);
  virtual void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                     const uint8_t* coverage, int maskX, int maskY, int maskPitch, int extra) {}
  virtual void Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) {}
  virtual void BlitF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip, const Color& color,
                     int drawMode) {}
  virtual void BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                           const Color& color, int drawMode, double angle, float centerX, float centerY) {}
  virtual void BlitStretched(Image* source, const Rect& dest, const Rect& sourceRect, const Rect& clip,
                             const Color& color, int drawMode, bool fast) {}
  virtual void BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                          int drawMode, const Rect& sourceRect, bool blend) {}
  virtual void BlitTriangles(Image* source, const TriVertex (*triangles)[3], int count, const Rect& clip,
                             const Color& color, int drawMode, float translateX, float translateY, bool blend) {}
  virtual void BlitTriangleList(Image* source, const TriVertex* const* triangles, int count, const Rect& clip,
                                const Color& color, int drawMode, float translateX, float translateY, bool blend) {}
  virtual void BlitMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) {}
  virtual void BlitStretchedMirrored(Image* source, const Rect& dest, const Rect& sourceRect, const Rect& clip,
                                     const Color& color, int drawMode, bool fast) {}
  virtual void Create(int width, int height) {}
  virtual bool IsValid() { return true; }
  virtual void begin_draw() {}
  virtual void end_draw() {}
  // The Direct3D texture a render target draws into; none here.
  virtual void* GetRenderTargetTexture() { return nullptr; }

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  void SetGraphics(Graphics* g) { mGraphics = g; }
  Graphics* GetGraphics() const { return mGraphics; }
  void SetPremultipliedAlpha(bool on) { mPremultipliedAlpha = on; }
  bool GetPremultipliedAlpha() const { return mPremultipliedAlpha; }
  // rect: x, y, width, height inside the parent.
  void SetAtlasParent(const std::shared_ptr<Image>& parent, const int rect[4]);
  const std::shared_ptr<Image>& GetAtlasParent() const { return mAtlasParent; }
  // Clamped into the image; an atlas image reads its parent, clamped against the parent.
  Color GetPixel(int x, int y);
  void LockRegion(Lock* lock, const Rect& rect, int mode);
  void UnlockRegion(Lock* lock);

  // Gives an atlas parent taken from the shared image cache back to it; installed with that cache.
  static void (*sReleaseCachedImage)(Image* parent);

  std::shared_ptr<Image> mAtlasParent;
  Rect mAtlasRect;
  bool mCachedParent = false;
  std::string mPath;
  int mWidth = 0;
  int mHeight = 0;
  int mCelRows = 1;
  int mCelColumns = 1;
  std::unique_ptr<CelAnimation> mCelAnimation;
  Graphics* mGraphics = nullptr;
  bool mPremultipliedAlpha = false;
};

}  // namespace Loom
