/*
 * Routes the virtual drawing slots of an image class to a Direct3D interface. The template
 * overrides the slots once for whichever base it is given, and each override calls the free
 * function of the same purpose with the interface, the image itself and the arguments. The
 * interface is asked for through ForwardTarget_ on every call, so a derived image may change it
 * between calls. The free functions are not templates, so their bodies stay in one source file and
 * need only the Image base.
 */
#pragma once
// The drawing operations the Direct3D-backed images send to the interface, shared by the
// screen image and D3DImage. Each passes the drawing context current on the destination image.
// A null interface draws nothing.
#include "framework/media/image.h"

namespace Loom {

// A declaration is enough, as only pointers to the interface pass through here.
class D3DInterface;

namespace d3d_forward {

// Returns false without an interface and true otherwise. Coordinates and translation lose their
// fractions on the way.
bool FillPolygon(D3DInterface* d3d, Image& self, const Point2f* vertices, int count, const Rect& clip,
                 const Color& color, int drawMode, float translateX, float translateY);
void FillRect(D3DInterface* d3d, Image& self, const Rect& rect, const Color& color, int drawMode);
void DrawLine(D3DInterface* d3d, Image& self, double x1, double y1, double x2, double y2, const Color& color,
              int drawMode);
// Cuts the drawn part to the bounds of self, so x and y may be negative or the source may reach
// past the far edges.
void Blit(D3DInterface* d3d, Image& self, Image* source, int x, int y, const Rect& sourceRect, const Color& color,
          int drawMode);
// Keeps the fractions of the position and cuts to the given clip instead of the image's bounds. An
// empty overlap draws nothing.
void BlitF(D3DInterface* d3d, Image& self, Image* source, float x, float y, const Rect& sourceRect,
           const Rect& clip, const Color& color, int drawMode);
// The centre is relative to the drawn image's own corner, not to the destination.
void BlitRotated(D3DInterface* d3d, Image& self, Image* source, float x, float y, const Rect& sourceRect,
                 const Rect& clip, const Color& color, int drawMode, double angle, float centerX, float centerY);
// The scale is dest divided by sourceRect, so sourceRect must have a width and height other than
// zero. Setting fast turns linear filtering off.
void BlitStretched(D3DInterface* d3d, Image& self, Image* source, const Rect& dest, const Rect& sourceRect,
                   const Rect& clip, const Color& color, int drawMode, bool fast, bool mirror);
// The blend argument selects linear filtering in the interface; the blending itself follows
// drawMode and color.
void BlitMatrix(D3DInterface* d3d, Image& self, Image* source, float x, float y, const Matrix3& matrix,
                const Rect& clip, const Color& color, int drawMode, const Rect& sourceRect, bool blend);
void BlitMirrored(D3DInterface* d3d, Image& self, Image* source, int x, int y, const Rect& sourceRect,
                  const Color& color, int drawMode);
// The triangles lie one after another as groups of three vertices. Their texture coordinates refer
// to source, and are mapped into its parent when it sits in an atlas.
void BlitTriangles(D3DInterface* d3d, Image& self, Image* source, const TriVertex (*triangles)[3], int count,
                   const Color& color, int drawMode, float translateX, float translateY, bool blend);
// Takes an array of pointers instead of packed triples. It draws only when self has a drawing
// context, because the matrices come from there.
void BlitTriangleList(D3DInterface* d3d, Image& self, Image* source, const TriVertex* const* triangles, int count,
                      const Color& color, int drawMode, float translateX, float translateY, bool blend);

}  // namespace d3d_forward

// The forwarded drawing slots over either image base; the derived image names its interface.
template <class Base>
class D3DForwardingImage : public Base {
public:
  using Base::Base;

  // The trailing flag has no counterpart in the interface and is dropped.
  bool FillPolygon(const Point2f* vertices, int count, const Rect& clip, const Color& color, int drawMode,
                   float translateX, float translateY, bool /*flag*/) override {
    return d3d_forward::FillPolygon(ForwardTarget_(), *this, vertices, count, clip, color, drawMode, translateX,
                                    translateY);
  }
  void FillRect(const Rect& rect, const Color& color, int drawMode) override {
    d3d_forward::FillRect(ForwardTarget_(), *this, rect, color, drawMode);
  }
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override {
    d3d_forward::DrawLine(ForwardTarget_(), *this, x1, y1, x2, y2, color, drawMode);
  }
  // Lines are never smoothed on the device.
  void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override {
    d3d_forward::DrawLine(ForwardTarget_(), *this, x1, y1, x2, y2, color, drawMode);
  }
  // No clip arrives in this slot, so the forwarded function uses the image's own size as the
  // bounds.
  void Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) override {
    d3d_forward::Blit(ForwardTarget_(), *this, source, x, y, sourceRect, color, drawMode);
  }
  void BlitF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip, const Color& color,
             int drawMode) override {
    d3d_forward::BlitF(ForwardTarget_(), *this, source, x, y, sourceRect, clip, color, drawMode);
  }
  void BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip, const Color& color,
                   int drawMode, double angle, float centerX, float centerY) override {
    d3d_forward::BlitRotated(ForwardTarget_(), *this, source, x, y, sourceRect, clip, color, drawMode, angle,
                             centerX, centerY);
  }
  // This slot and the mirrored one below share a single forwarded function and differ only in its
  // last argument.
  void BlitStretched(Image* source, const Rect& dest, const Rect& sourceRect, const Rect& clip, const Color& color,
                     int drawMode, bool fast) override {
    d3d_forward::BlitStretched(ForwardTarget_(), *this, source, dest, sourceRect, clip, color, drawMode, fast,
                               false);
  }
  void BlitStretchedMirrored(Image* source, const Rect& dest, const Rect& sourceRect, const Rect& clip,
                             const Color& color, int drawMode, bool fast) override {
    d3d_forward::BlitStretched(ForwardTarget_(), *this, source, dest, sourceRect, clip, color, drawMode, fast,
                               true);
  }
  void BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                  int drawMode, const Rect& sourceRect, bool blend) override {
    d3d_forward::BlitMatrix(ForwardTarget_(), *this, source, x, y, matrix, clip, color, drawMode, sourceRect,
                            blend);
  }
  // Mirrors at the source's own size; the mirrored stretch above is the form that also scales and
  // clips.
  void BlitMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) override {
    d3d_forward::BlitMirrored(ForwardTarget_(), *this, source, x, y, sourceRect, color, drawMode);
  }
  // The clip is dropped in both triangle slots, so a caller that relies on it must limit the
  // triangles itself.
  void BlitTriangles(Image* source, const TriVertex (*triangles)[3], int count, const Rect& /*clip*/,
                     const Color& color, int drawMode, float translateX, float translateY, bool blend) override {
    d3d_forward::BlitTriangles(ForwardTarget_(), *this, source, triangles, count, color, drawMode, translateX,
                               translateY, blend);
  }
  void BlitTriangleList(Image* source, const TriVertex* const* triangles, int count, const Rect& /*clip*/,
                        const Color& color, int drawMode, float translateX, float translateY, bool blend) override {
    d3d_forward::BlitTriangleList(ForwardTarget_(), *this, source, triangles, count, color, drawMode, translateX,
                                  translateY, blend);
  }
  // Holds even while ForwardTarget_ gives null, so a true result does not promise that drawing has
  // an effect.
  bool IsValid() override { return true; }

protected:
  // May return null, which turns the drawing slots into calls without effect. The image does not
  // take ownership of the result.
  virtual D3DInterface* ForwardTarget_() const = 0;
};

}  // namespace Loom
