#pragma once
// Image files to 32-bit pixel buffers and back: one reader per format, a JPEG and a PNG writer,
// a loader that picks readers by extension and merges separate "_" alpha files, and a resolver
// that only names the files such a load would read. Readers never raise for bad or missing
// files: they answer null. Every read goes through the PakF* file helpers.
#include <cstdint>
#include <string>

namespace ImageCodecs {

// A decoded image: pixels 0xAARRGGBB, rows top to bottom, each right after the previous one.
class Image {
 public:
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  uint32_t* GetBits() const { return mBits; }

  // Replaces the pixels with width x height zeroed ones and answers them. A byte size that does
  // not fit in 32 bits throws std::bad_alloc, as the allocation would in a 32-bit process.
  uint32_t* Allocate(int width, int height);

 private:
  int mWidth = 0;
  int mHeight = 0;
  uint32_t* mBits = nullptr;
};

// Process-wide loader settings; nothing changes them after start-up.
extern bool LookForAlphaFiles;     // true
extern uint32_t AlphaOnlyFill;     // 0x00FFFFFF: colour of an image built from an alpha file alone
extern bool OpaqueJ2KImages;       // true

// Readers: a new image the caller owns, or null.
Image* ReadTGA(const std::string& path);
Image* ReadJPEG(const std::string& path);
Image* ReadGIF(const std::string& path);
Image* ReadPNG(const std::string& path);
Image* ReadWebP(const std::string& path);
Image* ReadJ2K(const std::string& path);

// Writers to a plain file (never into a pak); false on any failure, a partial file may remain.
bool WriteJPEG(const std::string& path, const Image& image, int quality);
bool WritePNG(const std::string& path, const Image& image);

// Chooses readers by extension (a path without one tries them all in a fixed order) and, when
// both the setting and lookForAlpha allow it, merges "folder/_name" or "base_" as alpha.
Image* LoadImageFile(const std::string& path, bool lookForAlpha);

struct ImageFileNames {
  std::string colorFile;  // empty when nothing was found
  std::string alphaFile;
};

// Through the pak store when there is one, else on disk.
bool FileExists(const std::string& path);

// The files LoadImageFile would read, found by existence tests alone.
ImageFileNames ResolveImageFiles(const std::string& path, bool lookForAlpha);

// The JPEG 2000 codec module: loaded when the application object is built, freed at its
// shut-down or when a read finds it unusable (every JPEG 2000 read then answers null).
void LoadJ2KCodec();
void FreeJ2KCodec();

}  // namespace ImageCodecs
