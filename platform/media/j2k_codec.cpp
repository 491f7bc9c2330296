// "j2k-codec.dll" over OpenJPEG. The caller's callbacks feed an OpenJPEG stream; the kind of
// file (codestream or JP2) comes from its first bytes; decoded components become 8-bit B, G, R
// (and A) rows at the caller's pitch, grey expanded, subsampled chroma repeated and YCbCr
// converted.
#include <openjpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "j2k/j2k_codec.h"
#include "platform/fs.h"
#include "platform/media.h"
#include "platform/modules.h"

namespace platform {
namespace media {

namespace {

// Holds one code per thread, so a failure on one thread doesn't show up on another. Successful
// calls leave it alone, which means J2K_getLastError tells something new only after a call has
// failed.
thread_local int t_last_error = j2k::kOk;

// Stores the code and yields null in one step, so functions that return a handle can fail in a
// single return statement; error_ is the same for functions that return the code itself.
void* fail_(int code) {
  t_last_error = code;
  return nullptr;
}

int error_(int code) {
  t_last_error = code;
  return code;
}

// The caller's file as OpenJPEG reads it: its length is measured once, so the codec knows how
// much data there is.
struct Source {
  void* handle = nullptr;
  j2k::Callbacks callbacks{};
  // Tracked here because the seek callback takes absolute offsets, while OpenJPEG's skips are
  // relative to the current place.
  OPJ_OFF_T position = 0;
  OPJ_OFF_T length = 0;
};

OPJ_SIZE_T stream_read_(void* buffer, OPJ_SIZE_T n, void* user) {
  Source* s = static_cast<Source*>(user);
  // The callback counts in int, so a larger request is cut to INT_MAX; OpenJPEG accepts a short
  // read and asks again.
  const int want = static_cast<int>(std::min<OPJ_SIZE_T>(n, INT_MAX));
  const int got = s->callbacks.read(buffer, want, s->handle);
  // OpenJPEG takes (OPJ_SIZE_T)-1 as the end of the stream, so both end of data (0) and a negative
  // error from the callback are turned into it.
  if (got <= 0) return static_cast<OPJ_SIZE_T>(-1);
  s->position += got;
  return static_cast<OPJ_SIZE_T>(got);
}

OPJ_BOOL stream_seek_(OPJ_OFF_T to, void* user) {
  Source* s = static_cast<Source*>(user);
  // Standing exactly at the end is allowed; anything past it is refused before the callback is
  // touched, so position stays within 0..length.
  if (to < 0 || to > s->length) return OPJ_FALSE;
  s->callbacks.seek(s->handle, static_cast<int>(to));
  s->position = to;
  return OPJ_TRUE;
}

// Turns a relative skip into an absolute seek. Returns n on success and -1 on failure: at position
// 100 of 120 bytes, a skip of 50 would land on 150, so it fails and the position stays at 100.
OPJ_OFF_T stream_skip_(OPJ_OFF_T n, void* user) {
  Source* s = static_cast<Source*>(user);
  const OPJ_OFF_T to = s->position + n;
  if (to < 0 || to > s->length) return -1;
  s->callbacks.seek(s->handle, static_cast<int>(to));
  s->position = to;
  return n;
}

// A file opened by name reads through these.
int file_seek_(void* handle, int offset) { return std::fseek(static_cast<FILE*>(handle), offset, SEEK_SET); }
int file_read_(void* buffer, int size, void* handle) {
  return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(size), static_cast<FILE*>(handle)));
}
// Fills the remaining callback slot. It has nothing to do, since ~Image closes the file.
void file_other_(void*) {}
const j2k::Callbacks kFileCallbacks{&file_seek_, &file_read_, &file_other_};

// Swallows OpenJPEG's messages; callers learn of failures from the return values and the stored
// code.
void quiet_(const char*, void*) {}

// What the opaque handle of the exports points to. The stream keeps the address of source as its
// user data, so an Image has to stay where it was allocated, and a copy would free the same
// objects twice.
struct Image {
  Source source;
  FILE* file = nullptr;  // owned when opened by name
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  // Set once the samples are in image. Later J2K_Decode calls then only convert them again, for
  // instance with another bpp or pitch.
  bool decoded = false;
  int decoded_level = 0;

  ~Image() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
    // Closed last, after the stream that reads through it is gone.
    if (file) std::fclose(file);
  }
};

// Takes over the file in owned, if there is one: it is closed here when the callbacks are
// unusable, and by ~Image on every later failure or at J2K_Close.
Image* open_(void* handle, const j2k::Callbacks* callbacks, FILE* owned) {
  if (!callbacks || !callbacks->seek || !callbacks->read) {
    if (owned) std::fclose(owned);
    return static_cast<Image*>(fail_(j2k::kInvalidArgument));
  }
  auto* img = new Image;
  img->file = owned;
  img->source.handle = handle;
  img->source.callbacks = *callbacks;
  // Measure the data, then look at its first bytes.
  callbacks->seek(handle, 0);
  std::vector<unsigned char> chunk(65536);
  unsigned char magic[12] = {};
  OPJ_OFF_T length = 0;
  for (;;) {
    const int got = callbacks->read(chunk.data(), static_cast<int>(chunk.size()), handle);
    if (got <= 0) break;
    // The first 12 bytes may arrive over several short reads: after a read of 5 bytes, the next
    // one adds at most 12 - 5 = 7 at offset 5.
    if (length < 12) std::memcpy(magic + length, chunk.data(), std::min<size_t>(12 - length, got));
    length += got;
  }
  // Measuring has run to the end, so go back to the first byte, which is where source.position = 0
  // says the stream stands.
  callbacks->seek(handle, 0);
  img->source.length = length;
  static const unsigned char kJp2[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  static const unsigned char kCodestream[4] = {0xFF, 0x4F, 0xFF, 0x51};
  OPJ_CODEC_FORMAT format;
  // The length tests keep data shorter than a signature from being matched against the zeros that
  // magic starts with.
  if (length >= 12 && std::memcmp(magic, kJp2, 12) == 0) {
    format = OPJ_CODEC_JP2;
  } else if (length >= 4 && std::memcmp(magic, kCodestream, 4) == 0) {
    format = OPJ_CODEC_J2K;
  } else {
    delete img;
    return static_cast<Image*>(fail_(j2k::kNotJpeg2000));
  }
  img->stream = opj_stream_create(65536, OPJ_TRUE);
  img->codec = opj_create_decompress(format);
  if (!img->stream || !img->codec) {
    delete img;
    return static_cast<Image*>(fail_(j2k::kOutOfMemory));
  }
  opj_stream_set_read_function(img->stream, &stream_read_);
  opj_stream_set_skip_function(img->stream, &stream_skip_);
  opj_stream_set_seek_function(img->stream, &stream_seek_);
  // No free function is given, because source is part of the Image and must not be released by the
  // stream.
  opj_stream_set_user_data(img->stream, &img->source, nullptr);
  opj_stream_set_user_data_length(img->stream, static_cast<OPJ_UINT64>(length));
  // Installed before the header is read, so that messages from parsing it are silenced too.
  opj_set_error_handler(img->codec, &quiet_, nullptr);
  opj_set_warning_handler(img->codec, &quiet_, nullptr);
  opj_set_info_handler(img->codec, &quiet_, nullptr);
  // A truncated file is an error, not a partly decoded picture.
  opj_decoder_set_strict_mode(img->codec, OPJ_TRUE);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  // The order matters: the image pointer is tested before its fields. Past this point an Image has
  // at least one component and a non-empty area, which the other functions rely on.
  if (!opj_setup_decoder(img->codec, &parameters) || !opj_read_header(img->stream, img->codec, &img->image) ||
      !img->image || img->image->numcomps == 0 || img->image->x1 <= img->image->x0 ||
      img->image->y1 <= img->image->y0) {
    delete img;
    return static_cast<Image*>(fail_(j2k::kCorruptData));
  }
  return img;
}

// Rounds both edges up to the reduced grid and then subtracts, which differs from halving the
// width. From 5 to 12 at level 1 gives 6 - 3 = 3, although half of 7 rounded up is 4. A narrow
// area may shrink to 0. The 64-bit step keeps the additions from wrapping.
int level_size_(OPJ_UINT32 from, OPJ_UINT32 to, int level) {
  const uint64_t step = uint64_t{1} << level;
  return static_cast<int>(((to + step - 1) >> level) - ((from + step - 1) >> level));
}

// Reads a comma-separated list such as "bpp=3,rl=2". A null or empty text leaves the defaults,
// empty items are skipped, and a repeated key takes its last value. An unknown key or a value out
// of range fails the whole text.
bool parse_options_(const char* options, int* bpp, int* level) {
  *bpp = 4;
  *level = 0;
  if (!options) return true;
  std::string text(options);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, end - start);
    // For the last item end equals the text's size, so start becomes size + 1 and the loop stops.
    start = end + 1;
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = item.substr(0, eq);
    char* stop = nullptr;
    const long value = std::strtol(item.c_str() + eq + 1, &stop, 10);
    // Rejects trailing characters, as in "rl=1x", and a missing number, as in "rl=".
    if (*stop != '\0' || stop == item.c_str() + eq + 1) return false;
    if (key == "bpp" && (value == 3 || value == 4)) {
      *bpp = static_cast<int>(value);
    } else if (key == "rl" && value >= 0 && value < 32) {
      *level = static_cast<int>(value);
    } else {
      return false;
    }
  }
  return true;
}

// A component sample as 8 bits.
int to_8bit_(const opj_image_comp_t& c, OPJ_INT32 v) {
  // Signed samples are centred on zero, so half the range is added: at 8 bits, -128..127 becomes
  // 0..255.
  if (c.sgnd && c.prec > 0) v += 1 << (c.prec - 1);
  if (c.prec != 8 && c.prec > 0 && c.prec < 31) {
    // Scales to 0..255 with rounding, in 64 bits because the product can exceed 32. A 12-bit 2048
    // gives (2048 * 255 + 2047) / 4095 = 128, and a 1-bit 1 gives 255.
    const int64_t max = (int64_t{1} << c.prec) - 1;
    v = static_cast<OPJ_INT32>((static_cast<int64_t>(v) * 255 + max / 2) / max);
  }
  // Values outside the nominal range are pulled in here, so the callers' casts to uint8_t lose
  // nothing.
  return std::clamp(v, 0, 255);
}

// The sample of component c under pixel (x, y) of component 0, nearest for subsampled ones.
OPJ_INT32 sample_(const opj_image_t& im, int c, int x, int y) {
  const opj_image_comp_t& base = im.comps[0];
  const opj_image_comp_t& comp = im.comps[c];
  int cx = x, cy = y;
  if (c != 0) {
    // Goes through the common reference grid: multiply by component 0's step, divide by this
    // component's. With origins at 0 and steps 1 and 2, pixels 4 and 5 both read sample 2. The
    // clamp below keeps edge pixels inside a smaller plane.
    const int64_t ax = (static_cast<int64_t>(base.x0) + x) * base.dx / comp.dx - comp.x0;
    const int64_t ay = (static_cast<int64_t>(base.y0) + y) * base.dy / comp.dy - comp.y0;
    cx = static_cast<int>(std::clamp<int64_t>(ax, 0, comp.w - 1));
    cy = static_cast<int>(std::clamp<int64_t>(ay, 0, comp.h - 1));
  }
  return comp.data[static_cast<size_t>(cy) * comp.w + cx];
}

uint8_t clamp_round_(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l)); }

// Arguments and options are checked before any decoding. The caller supplies the buffer; size and
// pitch are read and not changed.
int decode_(Image* img, unsigned char** buffer, int* size, const char* options, int* pitch) {
  int bpp = 4, level = 0;
  if (!buffer || !*buffer || !size || !pitch) return error_(j2k::kInvalidArgument);
  if (!parse_options_(options, &bpp, &level)) return error_(j2k::kBadOption);
  opj_image_t& im = *img->image;
  if (im.color_space == OPJ_CLRSPC_CMYK) return error_(j2k::kUnsupported);
  if (!img->decoded) {
    // The reduction has to be set before opj_decode; a level the codec refuses is reported as a
    // bad option.
    if (level > 0 && !opj_set_decoded_resolution_factor(img->codec, static_cast<OPJ_UINT32>(level))) {
      return error_(j2k::kBadOption);
    }
    if (!opj_decode(img->codec, img->stream, img->image) || !opj_end_decompress(img->codec, img->stream)) {
      return error_(j2k::kCorruptData);
    }
    img->decoded = true;
    // The samples now exist at this level alone, so a later call that asks for another one is
    // refused; the image must be opened again for that.
    img->decoded_level = level;
  } else if (level != img->decoded_level) {
    return error_(j2k::kInvalidArgument);
  }
  for (OPJ_UINT32 c = 0; c < im.numcomps; ++c) {
    if (!im.comps[c].data || im.comps[c].w == 0 || im.comps[c].h == 0) return error_(j2k::kCorruptData);
  }
  // The output has the size of component 0 after any reduction, so with rl=1 it is about half of
  // what J2K_GetInfo reports in each direction.
  const int width = static_cast<int>(im.comps[0].w);
  const int height = static_cast<int>(im.comps[0].h);
  const int64_t row_bytes = static_cast<int64_t>(width) * bpp;
  // The last row needs no padding: 10 pixels at 3 bytes with pitch 32 and 4 rows take 32 * 3 + 30
  // = 126 bytes. This check follows the decoding, so a retry with a larger buffer doesn't decode
  // again.
  if (*pitch < row_bytes || static_cast<int64_t>(*size) < static_cast<int64_t>(*pitch) * (height - 1) + row_bytes) {
    return error_(j2k::kBufferTooSmall);
  }
  const bool subsampled = im.numcomps >= 3 && (im.comps[1].dx > im.comps[0].dx || im.comps[1].dy > im.comps[0].dy);
  // Uses the declared colour space where there is one. If it is unknown or unspecified, coarser
  // second or third-component sampling is the sign of YCbCr, tested on component 1.
  const bool ycc = im.numcomps >= 3 &&
                   (im.color_space == OPJ_CLRSPC_SYCC || im.color_space == OPJ_CLRSPC_EYCC ||
                    ((im.color_space == OPJ_CLRSPC_UNSPECIFIED || im.color_space == OPJ_CLRSPC_UNKNOWN) && subsampled));
  for (int y = 0; y < height; ++y) {
    unsigned char* row = *buffer + static_cast<int64_t>(*pitch) * y;
    for (int x = 0; x < width; ++x) {
      uint8_t r, g, b, a = 255;
      const int v0 = to_8bit_(im.comps[0], sample_(im, 0, x, y));
      // One component is grey and two are grey with alpha. From three on they are colour, with the
      // fourth as alpha and further ones ignored.
      if (im.numcomps <= 2) {
        r = g = b = static_cast<uint8_t>(v0);
        if (im.numcomps == 2) a = static_cast<uint8_t>(to_8bit_(im.comps[1], sample_(im, 1, x, y)));
      } else {
        const int v1 = to_8bit_(im.comps[1], sample_(im, 1, x, y));
        const int v2 = to_8bit_(im.comps[2], sample_(im, 2, x, y));
        // Chroma is neutral at 128. For v0 = 100, v1 = 128, v2 = 228 the results are r = 240, g =
        // 29 and b = 100.
        if (ycc) {
          // Full-range BT.601, as JPEG 2000's sYCC.
          r = clamp_round_(v0 + 1.402 * (v2 - 128));
          g = clamp_round_(v0 - 0.344136 * (v1 - 128) - 0.714136 * (v2 - 128));
          b = clamp_round_(v0 + 1.772 * (v1 - 128));
        } else {
          r = static_cast<uint8_t>(v0);
          g = static_cast<uint8_t>(v1);
          b = static_cast<uint8_t>(v2);
        }
        if (im.numcomps >= 4) a = static_cast<uint8_t>(to_8bit_(im.comps[3], sample_(im, 3, x, y)));
      }
      unsigned char* px = row + static_cast<int64_t>(x) * bpp;
      px[0] = b;
      px[1] = g;
      px[2] = r;
      if (bpp == 4) px[3] = a;
    }
  }
  return j2k::kOk;
}

// The exports.

int J2K_getVersion() { return j2k::kVersion; }

// The callback table is copied, but the handle is kept and read again while decoding, so it has to
// stay usable until J2K_Close.
void* J2K_OpenCustom(void* handle, const j2k::Callbacks* callbacks) { return open_(handle, callbacks, nullptr); }

void* J2K_OpenFile(const char* path) {
  if (!path) return fail_(j2k::kInvalidArgument);
  FILE* f = platform::fs::fopen(path, "rb");
  if (!f) return fail_(j2k::kCannotOpenFile);
  // The file goes in twice: as the handle the callbacks read from, and as the file the Image owns.
  return open_(f, &kFileCallbacks, f);
}

// A null image is accepted, as delete ignores it. A handle given to J2K_OpenCustom is left for the
// caller to close.
void J2K_Close(void* image) { delete static_cast<Image*>(image); }

// Works straight after opening, because open_ has already read the header.
int J2K_GetInfo(void* image, int* width, int* height, int* components) {
  if (!image || !width || !height || !components) return error_(j2k::kInvalidArgument);
  const opj_image_t& im = *static_cast<Image*>(image)->image;
  *width = static_cast<int>(im.x1 - im.x0);
  *height = static_cast<int>(im.y1 - im.y0);
  *components = static_cast<int>(im.numcomps);
  return j2k::kOk;
}

int J2K_GetResolutionDimensions(void* image, int level, int* width, int* height) {
  // Levels share the 0..31 range of the "rl" option, which also keeps the shifts in level_size_
  // defined. Level 0 gives the same size as J2K_GetInfo.
  if (!image || !width || !height || level < 0 || level >= 32) return error_(j2k::kInvalidArgument);
  const opj_image_t& im = *static_cast<Image*>(image)->image;
  *width = level_size_(im.x0, im.x1, level);
  *height = level_size_(im.y0, im.y1, level);
  return j2k::kOk;
}

int J2K_Decode(void* image, unsigned char** buffer, int* size, const char* options, int* pitch) {
  if (!image) return error_(j2k::kInvalidArgument);
  return decode_(static_cast<Image*>(image), buffer, size, options, pitch);
}

int J2K_getLastError() { return t_last_error; }

// Returns string literals, so the caller must not free them; an unlisted code gets a general text.
const char* J2K_getErrorStr(int code) {
  switch (code) {
    case j2k::kOk: return "No error";
    case j2k::kInvalidArgument: return "Invalid argument";
    case j2k::kNotJpeg2000: return "Not a JPEG 2000 file";
    case j2k::kCorruptData: return "Corrupt or truncated JPEG 2000 data";
    case j2k::kUnsupported: return "Unsupported JPEG 2000 image";
    case j2k::kBufferTooSmall: return "Output buffer too small";
    case j2k::kBadOption: return "Bad decoding option";
    case j2k::kOutOfMemory: return "Out of memory";
    case j2k::kCannotOpenFile: return "Cannot open file";
    default: return "Unknown error";
  }
}

std::vector<ModuleExport> exports_() {
  return {
      module_export(j2k::kGetVersion, &J2K_getVersion),
      module_export(j2k::kOpenCustom, &J2K_OpenCustom),
      module_export(j2k::kOpenFile, &J2K_OpenFile),
      module_export(j2k::kClose, &J2K_Close),
      module_export(j2k::kGetInfo, &J2K_GetInfo),
      module_export(j2k::kGetResolutionDimensions, &J2K_GetResolutionDimensions),
      module_export(j2k::kDecode, &J2K_Decode),
      module_export(j2k::kGetLastError, &J2K_getLastError),
      module_export(j2k::kGetErrorStr, &J2K_getErrorStr),
  };
}

// Registers the codec during static initialization. Setting PLATFORM_J2K to "absent" leaves it
// out; unset or any other value registers it.
struct Registrar {
  Registrar() {
    const char* env = std::getenv("PLATFORM_J2K");
    if (!env || std::strcmp(env, "absent") != 0) set_j2k_codec_present(true);
  }
};
Registrar registrar;

}  // namespace

void set_j2k_codec_present(bool present) {
  if (present) {
    register_module(j2k::kLibraryName, exports_());
  } else {
    unregister_module(j2k::kLibraryName);
  }
}

// Asks the module registry instead of keeping a flag here, so the answer follows what is
// registered now.
bool j2k_codec_present() { return module_registered(j2k::kLibraryName); }

}  // namespace media
}  // namespace platform

// Named by the library's link options, so the registration above is linked into every program
// that links the media stand-ins, though nothing calls into this file directly.
extern "C" const int platform_media_j2k_codec_linked = 1;
