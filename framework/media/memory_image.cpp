/*
 * Keeps an image's pixels in one of several forms and moves between them on demand. GetBits is the
 * way in: it returns the live pixels, unpacks the LZ4 copy or makes zeroed ones, while PurgeBits
 * packs them and drops the live array. Code that writes pixels must call MarkBitsChanged
 * afterwards, because the packed copy, the blitter caches and the alpha scan all describe the old
 * contents. Restoring and purging swap the pointers under mLock, and atomics let GetBits skip the
 * lock when pixels exist.
 */
#include "framework/media/memory_image.h"

#include <lz4.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/shell/loom_app_base.h"
#include "q/exception.h"
#include "q/scope_profiler.h"

namespace Loom {

std::atomic<int> MemoryImage::sCompressions{0};
std::atomic<int> MemoryImage::sRestores{0};

namespace {

// The pitch, the memory report and the packed size are 32-bit: the pixels with their guard
// word must be addressable in a signed 32-bit byte count, or the allocation fails.
size_t CheckedPixelCount(int width, int height) {
  const long long count = (long long)width * height;
  // The count + 1 leaves room for the guard word: 16384 x 32767 passes, 16384 x 32768 (536870912)
  // exceeds INT_MAX / 4 and throws.
  if (width < 0 || height < 0 || count + 1 > INT_MAX / 4) throw std::bad_alloc();
  return size_t(count);
}

}  // namespace

MemoryImage::MemoryImage() : MemoryImage(CurrentApp) {}

MemoryImage::MemoryImage(LoomAppBase* app) : mOwnerApp(app) { Register_(); }

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other),
      RegisteredImage(),
      mChangeCount(other.mChangeCount),
      mTextureFlags(other.mTextureFlags),
      mForcedAlphaMode(other.mForcedAlphaMode),
      mHasTrans(other.mHasTrans),
      mHasAlpha(other.mHasAlpha),
      mVolatile(other.mVolatile),
      mPurgeWish(other.mPurgeWish),
      mPalletized(other.mPalletized),
      mNeedsAlphaScan(other.mNeedsAlphaScan),
      mOwnerApp(other.mOwnerApp) {
  // Restoring a purged source and purging it again is a cache round trip, not a change.
  MemoryImage& source = const_cast<MemoryImage&>(other);
  // A source that has a palette but no pixels is copied in its palette form alone, without a
  // restore.
  const bool restored = !source.mBits && !source.mPalette;
  if (restored) source.GetBits();
  const size_t count = source.PixelCount_();
  if (uint32_t* bits = source.mBits) {
    uint32_t* copy = AllocateBits_(count);
    // One value more than the pixels, so the guard word comes along.
    std::memcpy(copy, bits, (count + 1) * sizeof(uint32_t));
    mBits = copy;
  }
  if (restored) source.PurgeBits();
  if (source.mPalette) {
    mPalette = new uint32_t[256];
    std::memcpy(mPalette, source.mPalette, 256 * sizeof(uint32_t));
  }
  if (source.mPaletteIndices) {
    mPaletteIndices = new uint8_t[count];
    std::memcpy(mPaletteIndices, source.mPaletteIndices, count);
  }
  if (source.mNativeAlphaData) {
    // With a palette there is one native value per palette entry, otherwise one per pixel.
    const size_t values = source.mPalette ? 256 : count;
    mNativeAlphaData = new uint32_t[values];
    std::memcpy(mNativeAlphaData, source.mNativeAlphaData, values * sizeof(uint32_t));
  }
  if (source.mRLAlphaData) {
    mRLAlphaData = new uint8_t[count];
    std::memcpy(mRLAlphaData, source.mRLAlphaData, count);
  }
  if (source.mRLAdditiveData) {
    mRLAdditiveData = new uint8_t[count];
    std::memcpy(mRLAdditiveData, source.mRLAdditiveData, count);
  }
  // Registered last: if an allocation above throws, the destructor never runs, and the application
  // would be left with a pointer to a dead image.
  Register_();
}

MemoryImage::~MemoryImage() {
  if (mOwnerApp) mOwnerApp->RemoveMemoryImage(this);
  delete[] mBits.load();
  DeleteCaches_();
  DeletePaletteForm_();
  FreePackedBits_();
}

void MemoryImage::Register_() {
  if (mOwnerApp) mOwnerApp->AddMemoryImage(this);
}

size_t MemoryImage::PixelCount_() const { return CheckedPixelCount(mWidth, mHeight); }

// The pixels are left uninitialised; the caller must fill all count of them.
uint32_t* MemoryImage::AllocateBits_(size_t count) {
  uint32_t* bits = new uint32_t[count + 1];
  bits[count] = kGuardWord;
  return bits;
}

void MemoryImage::FreePackedBits_() {
  // The packed copy comes from malloc, so it is released with free, unlike the new[] arrays.
  std::free(mPackedBits.exchange(nullptr));
  mPackedSize = 0;
}

void MemoryImage::DeleteCaches_() {
  delete[] mNativeAlphaData;
  mNativeAlphaData = nullptr;
  delete[] mRLAlphaData;
  mRLAlphaData = nullptr;
  delete[] mRLAdditiveData;
  mRLAdditiveData = nullptr;
}

void MemoryImage::DeletePaletteForm_() {
  delete[] mPaletteIndices;
  mPaletteIndices = nullptr;
  delete[] mPalette;
  mPalette = nullptr;
}

int MemoryImage::GetMemorySize() {
  // Literal size of the 32-bit original's image record.
  if (mAtlasParent) return 172;
  // Asked from the resource manager's thread while the drawing thread makes and drops textures.
  quern::ScopedLock hold(mLock);
  // Pixels and packed copy can both be present after a restore, and then both count. A 64 x 32
  // image with pixels alone gives 172 + 8192 = 8364.
  int size = 172;
  if (mBits) size += mWidth * mHeight * 4;
  if (mPackedBits) size += mPackedSize;
  if (mTextureData) size += mTextureData->GetMemorySize();
  return size;
}

RegisteredImage::MemoryReport MemoryImage::GetMemoryReport() {
  quern::ScopedLock hold(mLock);
  MemoryReport r;
  r.width = mWidth;
  r.height = mHeight;
  r.hasBits = mBits != nullptr;
  r.hasPalette = mPaletteIndices != nullptr;
  r.hasNativeAlpha = mNativeAlphaData != nullptr;
  r.palettised = mPalletized;
  r.hasRunLengthAlpha = mRLAlphaData != nullptr;
  r.hasRunLengthAdditive = mRLAdditiveData != nullptr;
  r.hasTexture = mTextureData != nullptr;
  if (mTextureData) {
    r.textureBytes = mTextureData->GetMemorySize();
    r.textureFormat = int(mTextureData->format);
  }
  r.packed = mPackedBits != nullptr;
  r.packedBytes = r.packed ? mPackedSize : 0;
  r.isVolatile = mVolatile;
  r.forced = mForcedAlphaMode;
  r.hasAlpha = mHasAlpha;
  r.hasTrans = mHasTrans;
  r.path = mPath;
  return r;
}

void MemoryImage::do_lock(Lock* lock, const Rect& rect, int mode) {
  uint32_t* bits = GetBits();
  lock->mRect = rect;
  // The rectangle is not clipped here. At width 100, a rectangle at (5, 2) starts at pixel 205,
  // and the pitch is 400 bytes.
  lock->mBits = bits + (ptrdiff_t(rect.mY) * mWidth + rect.mX);
  lock->mPitch = mWidth * 4;
}

void MemoryImage::do_unlock(Lock* lock) {
  // Mode 1 leaves the pixels as they were, so packed copy and caches stay valid.
  if (lock->mMode == 1) return;
  if (lock->mMode == 0 || lock->mMode == 2 || lock->mMode == 3) {
    MarkBitsChanged();
    RescanAlpha();
  }
}

Color MemoryImage::do_get_pixel(int x, int y) {
  if (mTextureData) return mTextureData->GetPixel(x, y);
  return Color(GetBits()[ptrdiff_t(y) * mWidth + x]);
}

void MemoryImage::Create(int width, int height) {
  delete[] mBits.exchange(nullptr);
  // A packed copy or palette form of the old size would be read as the new size's pixels.
  FreePackedBits_();
  DeletePaletteForm_();
  mWidth = width;
  mHeight = height;
  mPurgeWish = false;
  mHasTrans = true;
  mHasAlpha = true;
  // This could not drop the packed copy by itself: mBits is already null here, and then it keeps
  // that copy.
  MarkBitsChanged();
}

uint32_t* MemoryImage::GetBits() {
  if (uint32_t* bits = mBits.load(std::memory_order_acquire)) return bits;
  quern::ScopedLock hold(mLock);
  // Another thread may have restored or made the pixels while this one waited.
  if (uint32_t* bits = mBits.load(std::memory_order_acquire)) return bits;
  const size_t count = PixelCount_();
  uint32_t* bits = AllocateBits_(count);
  // The packed copy is kept after the restore, so a purge without changes in between needs no new
  // compression.
  if (const uint8_t* packed = mPackedBits.load(std::memory_order_acquire)) {
    quern::ScopeProfiler scope("MemoryImage::GetBits::qlz_decompressed");
    const int expected = int(count * 4);
    const int restored = LZ4_decompress_safe(reinterpret_cast<const char*>(packed), reinterpret_cast<char*>(bits),
                                             mPackedSize, expected);
    sRestores.fetch_add(1);
    if (restored != expected) {
      delete[] bits;
      // mBits is still null and the packed copy untouched, so a later call tries again.
      throw quern::Exception("MemoryImage: the packed pixels do not restore to the image's size");
    }
  } else {
    // Pixels made while a texture exists are not read back from it: they start at zero too.
    std::memset(bits, 0, count * sizeof(uint32_t));
  }
  // Published only once filled; the release pairs with the unlocked acquire load at the top, so a
  // reader that sees the pointer also sees the pixels.
  mBits.store(bits, std::memory_order_release);
  return bits;
}

void MemoryImage::PurgeBits() {
  // The wish is recorded even when there are no pixels to drop.
  mPurgeWish = true;
  if (!mBits) return;
  quern::ScopedLock hold(mLock);
  uint32_t* bits = mBits.load();
  if (!bits) return;
  // A packed copy still here matches the pixels, since MarkBitsChanged drops it on a change.
  if (!mPackedBits) {
    quern::ScopeProfiler scope("MemoryImage::PurgeBits:qlz_compress");
    const size_t len = PixelCount_() * 4;
    // Room for exactly len bytes: a result of 0 means the pixels did not shrink.
    auto* packed = static_cast<uint8_t*>(std::malloc(len ? len : 1));
    if (!packed) throw std::bad_alloc();
    const int size = LZ4_compress_default(reinterpret_cast<const char*>(bits), reinterpret_cast<char*>(packed),
                                          int(len), int(len));
    sCompressions.fetch_add(1);
    if (size <= 0) {
      std::free(packed);
      mPackedSize = 0;
      // Pixels that do not shrink stay live, and the wish is withdrawn.
      mPurgeWish = false;
      return;
    }
    // When realloc fails, the larger block is still valid and is kept.
    if (void* shrunk = std::realloc(packed, size_t(size))) packed = static_cast<uint8_t*>(shrunk);
    mPackedSize = size;
    mPackedBits.store(packed, std::memory_order_release);
  }
  // Pointers obtained from GetBits earlier are invalid from here on.
  mBits.store(nullptr, std::memory_order_release);
  delete[] bits;
  if (mTextureData) DeletePaletteForm_();
}

void MemoryImage::MarkBitsChanged() {
  // Without live pixels the packed copy is the only one, so it must stay.
  if (mBits && mPackedBits) FreePackedBits_();
  ++mChangeCount;
  mNeedsAlphaScan = true;
  DeleteCaches_();
}

void MemoryImage::SetBits(const uint32_t* bits, int width, int height, bool commit) {
  // Passing the image's own array does nothing, not even marking a change.
  if (bits == mBits) return;
  // Checked before anything is freed, so an impossible size throws with the image unchanged.
  const size_t count = CheckedPixelCount(width, height);
  DeletePaletteForm_();
  // Same-sized live pixels are overwritten in place. A purged image gets a new array without
  // unpacking, as its old contents are replaced anyway.
  if (width != mWidth || height != mHeight || !mBits) {
    delete[] mBits.exchange(nullptr);
    mBits = AllocateBits_(count);
    mWidth = width;
    mHeight = height;
  }
  uint32_t* own = mBits;
  std::memcpy(own, bits, count * sizeof(uint32_t));
  own[count] = kGuardWord;
  MarkBitsChanged();
  // Without commit, mNeedsAlphaScan simply stays set.
  if (commit) RescanAlpha();
}

void MemoryImage::Clear() {
  if (uint32_t* bits = GetBits()) {
    std::memset(bits, 0, PixelCount_() * sizeof(uint32_t));
    MarkBitsChanged();
  }
}

void MemoryImage::SetForcedAlphaMode(bool hasTrans, bool hasAlpha) {
  mForcedAlphaMode = true;
  mHasTrans = hasTrans;
  mHasAlpha = hasAlpha;
}

void MemoryImage::RestoreBeforeFreeing_() {
  // An image holding only a texture gets zeroed pixels here, not the texture's contents.
  if (!mBits && !mPaletteIndices && !mPackedBits) GetBits();
}

void MemoryImage::FreeSoftwareCaches() {
  RestoreBeforeFreeing_();
  DeleteCaches_();
}

void MemoryImage::FreeNativeAlphaData() {
  RestoreBeforeFreeing_();
  delete[] mNativeAlphaData;
  mNativeAlphaData = nullptr;
  // Derived from the native values, so it goes with them; mRLAlphaData depends on the pixels'
  // alpha and stays.
  delete[] mRLAdditiveData;
  mRLAdditiveData = nullptr;
}

void MemoryImage::FreeTextureData() {
  // The application does the removal; an image without an owner keeps its texture data.
  if (mOwnerApp) mOwnerApp->RemoveTextureData(this);
}

void MemoryImage::FreeAllCaches() {
  FreeSoftwareCaches();
  FreeTextureData();
}

void MemoryImage::Rebuild() {
  if (mPalletized) Palletize();
}

}  // namespace Loom
