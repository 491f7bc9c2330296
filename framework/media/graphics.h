#pragma once
// The drawing context: one destination image, a translation, scale, clip, colour, font, draw
// mode and switches applied to every call before it reaches one virtual operation of the
// destination. The Direct3D members are only stored and copied here; the Direct3D images read
// them through the destination's current-graphics member, which every call sets first.
#include <list>
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "framework/media/image.h"
#include "q/math/matrix4.h"

namespace Loom {

class Font;
class Transform;

struct Viewport {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

class GraphicsState {
public:
  Image* mDestImage = nullptr;
  Image* mTexture = nullptr;
  float mTransX = 0;
  float mTransY = 0;
  float mScaleX = 1;
  float mScaleY = 1;
  float mScaleOrigX = 0;
  float mScaleOrigY = 0;
  float mFogDensity = 0;
  Rect mClipRect;
  Color mColor;
  Color mFogColor;
  std::shared_ptr<Font> mFont;
  int mDrawMode = 0;
  bool mTintImages = false;
  bool mQuickScaling = false;
  bool mColorMarkup = true;
  bool mBlend = true;
  bool mScreenDest = false;
  int mColorOp = 4;    // modulate
  int mAlphaOp = 4;    // modulate
  int mSrcBlend = 5;   // source alpha
  int mDestBlend = 6;  // inverse source alpha
  bool mTwoSided = true;
  bool mFogEnabled = false;
  bool mWrapU = false;
  bool mWrapV = false;
  bool mSecondWrapU = false;
  bool mSecondWrapV = false;
  int mAlphaRef = 0;
  int mAlphaFunc = 0;
  bool mAlphaTest = false;
  Viewport mViewport;
  quern::math::Matrix4 mViewMatrix;
  quern::math::Matrix4 mProjectionMatrix;
  quern::math::Matrix4 mWorldMatrix;
  quern::math::Matrix4 mTexture0Matrix;
  quern::math::Matrix4 mTexture1Matrix;
};

class Graphics : public GraphicsState {
public:
  // A null destination draws on one shared empty image. Begins drawing on the destination.
  explicit Graphics(Image* destination);
  // Copies the state (the font is shared); no stack, and drawing is not begun.
  Graphics(const Graphics& other);
  Graphics& operator=(const Graphics&) = delete;
  virtual ~Graphics();

  Graphics* Clone() const { return new Graphics(*this); }
  void BeginDraw();
  void EndDraw();
  void PushState();
  void PopState();

  void Translate(int dx, int dy);
  void TranslateFloat(float dx, float dy);
  // Intersects with the current clip: the clip only shrinks.
  void SetClipRect(int x, int y, int width, int height);
  void SetClipRect(const Rect& r) { SetClipRect(r.mX, r.mY, r.mWidth, r.mHeight); }
  void ClearClipRect();
  const Rect& GetClipRect() const { return mClipRect; }
  float GetTranslateX() const { return mTransX; }
  float GetTranslateY() const { return mTransY; }
  Image* GetDestImage() const { return mDestImage; }
  bool IsScreenDestination() const { return mScreenDest; }

  void SetColor(const Color& color) { mColor = color; }
  const Color& GetColor() const { return mColor; }
  void SetDrawMode(int mode) { mDrawMode = mode; }
  int GetDrawMode() const { return mDrawMode; }
  void SetFont(const std::shared_ptr<Font>& font) { mFont = font; }
  std::shared_ptr<Font>& GetFontRef() { return mFont; }
  void SetTintImages(bool on) { mTintImages = on; }
  bool GetTintImages() const { return mTintImages; }
  void SetQuickScaling(bool on) { mQuickScaling = on; }
  bool GetQuickScaling() const { return mQuickScaling; }
  void SetColorMarkup(bool on) { mColorMarkup = on; }
  bool GetColorMarkup() const { return mColorMarkup; }
  void SetBlendFlag(bool on) { mBlend = on; }
  bool GetBlendFlag() const { return mBlend; }
  void SetTexture(Image* texture) { mTexture = texture; }
  Image* GetTexture() const { return mTexture; }
  void SetTwoSided(bool on) { mTwoSided = on; }
  bool GetTwoSided() const { return mTwoSided; }
  void SetTextureWrapU(bool on) { mWrapU = on; }
  void SetTextureWrapV(bool on) { mWrapV = on; }
  void SetSecondTextureWrapU(bool on) { mSecondWrapU = on; }
  void SetSecondTextureWrapV(bool on) { mSecondWrapV = on; }
  bool GetTextureWrapU() const { return mWrapU; }
  bool GetTextureWrapV() const { return mWrapV; }
  bool GetSecondTextureWrapU() const { return mSecondWrapU; }
  bool GetSecondTextureWrapV() const { return mSecondWrapV; }
  void SetFogEnabled(bool on) { mFogEnabled = on; }
  void SetFogDensity(float density) { mFogDensity = density; }
  void SetFogColor(const Color& color) { mFogColor = color; }
  bool GetFogEnabled() const { return mFogEnabled; }
  float GetFogDensity() const { return mFogDensity; }
  const Color& GetFogColor() const { return mFogColor; }
  int GetColorOp() const { return mColorOp; }
  int GetAlphaOp() const { return mAlphaOp; }
  int GetSrcBlend() const { return mSrcBlend; }
  int GetDestBlend() const { return mDestBlend; }
  bool GetAlphaTestEnabled() const { return mAlphaTest; }
  int GetAlphaRef() const { return mAlphaRef; }
  int GetAlphaFunc() const { return mAlphaFunc; }
  void SetViewport(float left, float top, float right, float bottom) { mViewport = {left, top, right, bottom}; }
  const Viewport& GetViewport() const { return mViewport; }
  void SetViewMatrix(const quern::math::Matrix4& m) { mViewMatrix = m; }
  void SetProjectionMatrix(const quern::math::Matrix4& m) { mProjectionMatrix = m; }
  void SetWorldMatrix(const quern::math::Matrix4& m) { mWorldMatrix = m; }
  void SetTexture0Matrix(const quern::math::Matrix4& m) { mTexture0Matrix = m; }
  void SetTexture1Matrix(const quern::math::Matrix4& m) { mTexture1Matrix = m; }
  const quern::math::Matrix4& GetViewMatrix() const { return mViewMatrix; }
  const quern::math::Matrix4& GetProjectionMatrix() const { return mProjectionMatrix; }
  const quern::math::Matrix4& GetWorldMatrix() const { return mWorldMatrix; }
  const quern::math::Matrix4& GetTexture0Matrix() const { return mTexture0Matrix; }
  const quern::math::Matrix4& GetTexture1Matrix() const { return mTexture1Matrix; }

  // Primitives.
  void FillRect(int x, int y, int width, int height);
  void FillRect(const Rect& r) { FillRect(r.mX, r.mY, r.mWidth, r.mHeight); }
  void DrawRect(int x, int y, int width, int height);
  void DrawRect(const Rect& r) { DrawRect(r.mX, r.mY, r.mWidth, r.mHeight); }
  void DrawLine(int x1, int y1, int x2, int y2);
  // The position is the font's: it draws back through this context.
  void DrawString(const std::wstring& text, int x, int y);
  bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;

  // Text in the context's font; without a font nothing is drawn and the result is 0.
  // Justification 0 centres in width, 1 aligns right, anything else left. With colour markup,
  // "^^" is a caret, "^RRGGBB^" sets the colour, "^oldclr^" restores oldColor (-1: the colour
  // of the call) and other "^o......" codes set black. Draws (when draw is set) or measures
  // text[offset] to text[offset + length - 1] (to the end for a negative length); the colour
  // stays at the last code's.
  int DrawJustifiedString(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                          int offset, int length, int oldColor);
  // Breaks the text into lines that fit rect's width and draws them from rect's top; the result
  // is the height taken. lineSpacing -1: the font's. maxChars < 0: the whole text. maxWidth
  // receives the widest line; lastWidth, when given, is where the first line starts and
  // receives the last line's width, so a later call can continue it.
  int DrawWrappedText(const Rect& rect, const std::wstring& text, int lineSpacing, int justification, int* maxWidth,
                      int maxChars, int* lastWidth);
  // The height DrawWrappedText would take in that width, measured without drawing.
  int GetWrappedTextHeight(int width, const std::wstring& text, int lineSpacing, int* maxWidth);

  // Image drawing; an atlas image is drawn from its parent.
  void DrawImage(Image* image, int x, int y);
  void DrawImage(Image* image, int x, int y, const Rect& source);
  void DrawImage(Image* image, int x, int y, int width, int height);
  void DrawImage(Image* image, const Rect& dest, const Rect& source);
  void DrawImage(const std::shared_ptr<Image>& image, int x, int y) { DrawImage(image.get(), x, y); }
  void DrawImage(const std::shared_ptr<Image>& image, int x, int y, const Rect& source) {
    DrawImage(image.get(), x, y, source);
  }
  void DrawImageMirror(Image* image, int x, int y, const Rect& source, bool mirror);
  void DrawImageMirror(Image* image, const Rect& dest, const Rect& source, bool mirror);
  void DrawImageFloat(Image* image, float x, float y);
  void DrawImageFloat(Image* image, float x, float y, const Rect& source);
  void DrawImageRotatedFloat(Image* image, float x, float y, double angle, float centerX, float centerY,
                             const Rect* source);
  void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY, const Rect* source);
  void DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& source, float x, float y);
  void DrawTrianglesTex(Image* image, const TriVertex (*triangles)[3], int count);
  void DrawTrianglesTexList(Image* image, const TriVertex* const* triangles, int count);
  void DrawImageTransform(Image* image, Transform& transform, float x, float y);
  void DrawImageTransform(Image* image, Transform& transform, const Rect& source, float x, float y);
  void DrawImageTransformEx(Image* image, Transform& transform, float x, float y);
  void DrawImageTransformEx(Image* image, Transform& transform, const Rect& source, float x, float y, bool subpixel);
  // The middles repeat; the last repeat is cut by the clip.
  void DrawNinePatch(const Rect& source, const Rect& dest, Image* image);
  void DrawNinePatch(const Rect& dest, Image* image);

  // Float to int toward zero, saturated at the int range (NaN gives 0).
  static int Trunc(double v);

private:
  Color ImageColor_() const { return mTintImages ? mColor : Color::White; }
  // Records this context on the destination and returns it.
  Image* Dest_();
  void DrawScaled_(Image* image, int x, int y, const Rect& source);

  std::list<GraphicsState> mStateStack;
  bool mBegun = false;
};

}  // namespace Loom
