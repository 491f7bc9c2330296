/*
 * Supplies the base image's pixel access and its simple compound fills. Requests on an atlas image
 * are shifted by its rectangle and passed up to the parent, while an image without a parent goes
 * to its own virtual operations. A Lock pairs the two halves of pixel access: its constructor asks
 * for the region and its destructor gives it back if pixels were granted.
 */
#include "framework/media/image.h"

#include "q/scope_profiler.h"

namespace Loom {

void (*Image::sReleaseCachedImage)(Image* parent) = nullptr;

// mCachedParent is not copied and stays false, so a copy does not hand the cached parent back a
// second time.
Image::Image(const Image& other)
    : mAtlasParent(other.mAtlasParent),
      mPath(other.mPath),
      mWidth(other.mWidth),
      mHeight(other.mHeight),
      mCelRows(other.mCelRows),
      mCelColumns(other.mCelColumns),
      mCelAnimation(other.mCelAnimation ? std::make_unique<CelAnimation>(*other.mCelAnimation) : nullptr),
      mGraphics(other.mGraphics),
      mPremultipliedAlpha(other.mPremultipliedAlpha) {}

Image::~Image() {
  if (mAtlasParent && mCachedParent && sReleaseCachedImage) sReleaseCachedImage(mAtlasParent.get());
}

int Image::GetMemorySize() {
  // Literal sizes of the 32-bit original's image record.
  if (mAtlasParent) return 88;
  return int(mPath.size()) + mWidth * mHeight * 4 + 89;
}

bool Image::FillPolygon(const Point2f*, int, const Rect&, const Color&, int, float, float, bool) { return false; }

void Image::SetAtlasParent(const std::shared_ptr<Image>& parent, const int rect[4]) {
  mAtlasParent = parent;
  mAtlasRect = Rect(rect[0], rect[1], rect[2], rect[3]);
  mWidth = rect[2];
  mHeight = rect[3];
}

Color Image::GetPixel(int x, int y) {
  if (mAtlasParent) return mAtlasParent->GetPixel(x + mAtlasRect.mX, y + mAtlasRect.mY);
  // The upper bound is applied first, so an image of width 0 ends at 0 and not at -1.
  if (x >= mWidth) x = mWidth - 1;
  if (x < 0) x = 0;
  if (y >= mHeight) y = mHeight - 1;
  if (y < 0) y = 0;
  return do_get_pixel(x, y);
}

Color Image::do_get_pixel(int x, int y) {
  quern::ScopeProfiler scope("Image:do_get_pixel");
  Color result(0, 0, 0, 0);
  Lock lock(this, Rect(x, y, 1, 1), 1);
  if (lock.mBits) result = Color(*lock.mBits);
  return result;
}

void Image::LockRegion(Lock* lock, const Rect& rect, int mode) {
  if (mAtlasParent) {
    // Offsets add up through nested atlases: x 1 in a window at 10, whose parent sits at 100,
    // becomes 111.
    mAtlasParent->LockRegion(lock, Rect(rect.mX + mAtlasRect.mX, rect.mY + mAtlasRect.mY, rect.mWidth, rect.mHeight),
                             mode);
    return;
  }
  do_lock(lock, rect, mode);
}

void Image::UnlockRegion(Lock* lock) {
  Image* root = this;
  while (root->mAtlasParent) root = root->mAtlasParent.get();
  root->do_unlock(lock);
}

void Image::DrawRect(const Rect& r, const Color& color, int drawMode) {
  // For a 4 by 3 rectangle the rows at 0 and 3 are five pixels wide and the columns fill rows 1
  // and 2, so corners are not blended twice.
  FillRect(Rect(r.mX, r.mY, r.mWidth + 1, 1), color, drawMode);
  FillRect(Rect(r.mX, r.mY + r.mHeight, r.mWidth + 1, 1), color, drawMode);
  FillRect(Rect(r.mX, r.mY + 1, 1, r.mHeight - 1), color, drawMode);
  FillRect(Rect(r.mX + r.mWidth, r.mY + 1, 1, r.mHeight - 1), color, drawMode);
}

void Image::FillSpans(const Span* spans, int count, const Color& color, int drawMode) {
  for (int i = 0; i < count; ++i) FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, drawMode);
}

Image::Lock::Lock(Image* image, const Rect& rect, int mode) : mImage(image), mMode(mode) {
  mImage->LockRegion(this, rect, mode);
}

Image::Lock::~Lock() {
  if (mBits) mImage->UnlockRegion(this);
}

}  // namespace Loom
