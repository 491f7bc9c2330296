#pragma once
// An image whose 32-bit ARGB pixels live in main memory, with what is kept beside them: a
// 256-colour palette form, the caches the software blitters derive from the pixels, the alpha
// scan, and a compressed copy that stands in for the pixels while only the texture needs them.
// Every memory image registers with its application for as long as it lives.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "framework/media/d3d_seams.h"
#include "framework/media/image.h"
#include "framework/media/native_pixel_format.h"
#include "framework/shell/app_services.h"
#include "q/critical_section.h"

namespace Loom {

class LoomAppBase;

class MemoryImage : public Image, public RegisteredImage {
public:
  // Written after the last pixel.
  static constexpr uint32_t kGuardWord = 0x4BEEFADE;

  // Registers with the current application, when there is one.
  MemoryImage();
  explicit MemoryImage(LoomAppBase* app);
  MemoryImage(const MemoryImage& other);
  MemoryImage& operator=(const MemoryImage&) = delete;
  ~MemoryImage() override;

  int GetMemorySize() override;
  void do_lock(Lock* lock, const Rect& rect, int mode) override;
  void do_unlock(Lock* lock) override;
  Color do_get_pixel(int x, int y) override;
  // Forgets the pixels; new ones (all zero) are made on the next GetBits.
  void Create(int width, int height) override;

  // Software drawing into the pixels. The drawing context clips first: these trust the geometry
  // they are given. Each restores purged pixels first and marks the pixels changed after.
  // The draw mode of a fill is ignored: an additive fill draws like a normal one.
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void ClearRect(const Rect& rect) override;
  // Blends color into the spans at its alpha scaled by one mask byte per pixel; the mask's
  // byte for (x, y) is at (y - maskY) * maskPitch + (x - maskX).
  void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode, const uint8_t* coverage,
                             int maskX, int maskY, int maskPitch, int extra) override;
  // Mode 0 normal, 1 additive (DrawLineSmooth: 0 only); axis-aligned lines are fills in any mode.
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
  void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
  // Mode 0 alpha blends (tinted by color unless it is white), mode 1 adds; other modes draw
  // nothing. Sources other than memory images draw nothing.
  void Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) override;
  void BlitMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) override;
  // The transformed blits clip to clip (kept inside this image) themselves. Mode 0 blends, every
  // other mode adds (BlitF, BlitRotated). The rotated blit samples bilinearly and leaves out the
  // destination pixels whose four source pixels would not all lie inside the source rectangle.
  void BlitF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip, const Color& color,
             int drawMode) override;
  void BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip, const Color& color,
                   int drawMode, double angle, float centerX, float centerY) override;
  // fast: nearest sample, drawn only with a white colour. Otherwise box-filtered when shrinking and
  // interpolated when enlarging; mode 3 then copies a 32-bit source instead of blending it.
  void BlitStretched(Image* source, const Rect& dest, const Rect& sourceRect, const Rect& clip, const Color& color,
                     int drawMode, bool fast) override;
  // The bounding box of sourceRect turned by angle about (centerX, centerY) and placed at (x, y),
  // within clip; false when that is empty.
  static bool RotatedBounds(float x, float y, const Rect& sourceRect, const Rect& clip, double angle,
                            DoubleRect* out, float centerX, float centerY);
  // The part of dest inside clip and the part of source that maps onto it; false when empty.
  static bool StretchedClip(const Rect& source, const Rect& clip, const Rect& dest, DoubleRect* sourceOut,
                            Rect* destOut);
  void FastStretchBlit(Image* source, const Rect& dest, const DoubleRect& sourceRect, const Color& color,
                       int drawMode);
  void SlowStretchBlit(Image* source, const Rect& dest, const DoubleRect& sourceRect, const Color& color,
                       int drawMode);
  // Through the software triangle rasterizer, which draws in mode 0 only; the image is marked
  // changed whatever it drew. The matrix acts about the source rectangle's centre, which lands
  // on (x, y); blend turns on bilinear sampling and blending.
  void BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                  int drawMode, const Rect& sourceRect, bool blend) override;
  // A source that is not a memory image fills the triangles untextured.
  void BlitTriangles(Image* source, const TriVertex (*triangles)[3], int count, const Rect& clip, const Color& color,
                     int drawMode, float translateX, float translateY, bool blend) override;
  void MatrixBlit(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                  int drawMode, const Rect& sourceRect, void* pixels, int pitch, int format, bool blend);
  void TriangleBatch(Image* source, const TriVertex (*triangles)[3], int count, const Rect& clip, const Color& color,
                     int drawMode, void* pixels, int pitch, int format, float translateX, float translateY,
                     bool blend, float uOffset, float vOffset, float uScale, float vScale);

  virtual uint32_t* GetNativeAlphaData(const NativePixelFormat& format);
  // One byte per pixel: how many pixels of the same alpha class (transparent, opaque, other)
  // follow in the row from this one on, itself included, capped at 255.
  virtual uint8_t* GetRLAlphaData();
  // The same with the classes black and non-black of the native value.
  virtual uint8_t* GetRLAdditiveData(const NativePixelFormat& format);
  virtual void PurgeBits();
  virtual void FreeSoftwareCaches();
  virtual void FreeTextureData();
  void FreeAllCaches() override;
  void Rebuild() override;
  MemoryReport GetMemoryReport() override;
  Image* GetReportImage() override { return this; }
  virtual void MarkBitsChanged();
  virtual void RescanAlpha();
  void FreeNativeAlphaData() override;
  virtual void Clear();
  virtual void SetBits(const uint32_t* bits, int width, int height, bool commit);
  // Restores purged pixels, or makes them; null only for an image without any.
  virtual uint32_t* GetBits();
  virtual void SetForcedAlphaMode(bool hasTrans, bool hasAlpha);
  virtual void SetVolatile(bool isVolatile) { mVolatile = isVolatile; }
  // Builds the palette form; false, with the pixels kept, above 256 colours or without pixels.
  virtual bool Palletize();

  // Compressions and restores run by all memory images of the process, for tests and reports.
  static int CompressionCount() { return sCompressions.load(); }
  static int RestoreCount() { return sRestores.load(); }

  quern::CriticalSection mLock;
  // The pixels and the packed copy are read outside mLock by the restore's first test.
  std::atomic<uint32_t*> mBits{nullptr};
  std::atomic<uint8_t*> mPackedBits{nullptr};
  int mChangeCount = 0;
  int mPackedSize = 0;
  TextureData* mTextureData = nullptr;
  int mTextureFlags = 0;
  uint32_t* mPalette = nullptr;
  uint8_t* mPaletteIndices = nullptr;
  bool mForcedAlphaMode = false;
  bool mHasTrans = false;
  bool mHasAlpha = false;
  bool mVolatile = false;
  bool mPurgeWish = true;
  bool mPalletized = false;
  uint32_t* mNativeAlphaData = nullptr;
  uint8_t* mRLAlphaData = nullptr;
  uint8_t* mRLAdditiveData = nullptr;
  bool mNeedsAlphaScan = false;
  LoomAppBase* mOwnerApp = nullptr;

protected:
  // width x height, or std::bad_alloc when that many 32-bit values cannot be addressed with
  // 32-bit sizes (the pitch, the memory report and the packed size are all 32-bit).
  size_t PixelCount_() const;
  uint32_t* AllocateBits_(size_t count);
  void FreePackedBits_();
  void DeleteCaches_();
  void DeletePaletteForm_();
  // GetBits first when the image holds no pixels in any form.
  void RestoreBeforeFreeing_();

private:
  void Register_();
  // The rasterizer's destination format: with alpha unless the alpha mode is forced opaque.
  int RasterFormat_() const;
  void NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color);
  void AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color);
  void NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color);
  void BlitInMode_(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode, bool mirror);
  void NormalBlit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, bool mirror);
  void AdditiveBlit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, bool mirror);

  static std::atomic<int> sCompressions;
  static std::atomic<int> sRestores;
};

}  // namespace Loom
