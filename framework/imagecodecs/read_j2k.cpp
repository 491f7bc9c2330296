// JPEG 2000 files (".j2k" codestreams and ".jp2" files) through the run-time codec module,
// which reads the pak file through callbacks.
#include <climits>
#include <memory>

#include "framework/imagecodecs/codec_file.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/imagecodecs/j2k_codec_state.h"

namespace ImageCodecs {

namespace {

int SeekPak(void* handle, int offset) { return PakFSeek(static_cast<PFILE*>(handle), offset, SEEK_SET); }

int ReadPak(void* buffer, int size, void* handle) { return PakFRead(buffer, 1, size, static_cast<PFILE*>(handle)); }

// Leaves the handle alone, because the PFILE belongs to the CodecFile in ReadJ2K, which closes it.
void Nothing(void*) {}

const j2k::Callbacks kPakCallbacks = {SeekPak, ReadPak, Nothing};

// Closes the codec's stream on every way out of ReadJ2K. It keeps a reference to the entry points,
// so they must outlive it; being declared after them and the file, it is destroyed first, while
// the file is still open.
class CodecStream {
 public:
  CodecStream(const J2KEntryPoints& codec, void* stream) : mCodec(codec), mStream(stream) {}
  CodecStream(const CodecStream&) = delete;
  CodecStream& operator=(const CodecStream&) = delete;
  ~CodecStream() {
    if (mStream) mCodec.close(mStream);
  }
  void* Get() const { return mStream; }

 private:
  const J2KEntryPoints& mCodec;
  void* mStream;
};

}  // namespace

Image* ReadJ2K(const std::string& path) {
  // Without a module the file is not even opened.
  if (!J2KCodecLoaded()) return nullptr;
  CodecFile file(path);
  if (!file) return nullptr;
  J2KEntryPoints codec;
  if (GetJ2KEntryPoints(&codec) != J2KState::Ready) return nullptr;

  CodecStream stream(codec, codec.openCustom(file.Get(), &kPakCallbacks));
  if (!stream.Get()) return nullptr;
  int width = 0, height = 0, components = 0;
  if (codec.getInfo(stream.Get(), &width, &height, &components) != 0) return nullptr;
  // Overwrites the size from getInfo, so the pixels are allocated for the dimensions reported
  // here.
  if (codec.getResolutionDimensions(stream.Get(), 0, &width, &height) != 0) return nullptr;
  if (width <= 0 || height <= 0) return nullptr;
  auto image = std::make_unique<Image>();
  uint32_t* bits = image->Allocate(width, height);
  // The codec takes the size as an int.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  // A square of 23170 pixels a side still fits; 23171 a side needs 2147580964 bytes and is
  // refused.
  if (bytes > INT_MAX) return nullptr;
  unsigned char* buffer = reinterpret_cast<unsigned char*>(bits);
  int size = static_cast<int>(bytes);
  int pitch = width * 4;
  if (codec.decode(stream.Get(), &buffer, &size, "bpp=4,rl=0", &pitch) != 0) return nullptr;
  // decode gets the buffer's address and could change it; the pixels count only if they were
  // written into the image's own memory.
  if (buffer != reinterpret_cast<unsigned char*>(bits)) return nullptr;
  if (OpaqueJ2KImages) {
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) bits[i] |= 0xFF000000u;
  }
  return image.release();
}

}  // namespace ImageCodecs
