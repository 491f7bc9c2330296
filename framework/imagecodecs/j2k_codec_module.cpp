// The JPEG 2000 codec module's handle and entry points. The application object loads and frees
// the module; the reader looks the entry points up on first use.
#include <mutex>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/imagecodecs/j2k_codec_state.h"
#include "win32/modules.h"

namespace ImageCodecs {

namespace {

struct CodecModule {
  std::mutex lock;
  HMODULE module = nullptr;
  bool firstUse = true;
  J2KEntryPoints entries = {};
};

CodecModule& Codec() {
  static CodecModule codec;
  return codec;
}

template <class F>
bool Find(HMODULE module, const char* name, F* fn) {
  *fn = reinterpret_cast<F>(GetProcAddress(module, name));
  return *fn != nullptr;
}

void FreeLocked(CodecModule& codec) {
  if (codec.module) FreeLibrary(codec.module);
  codec.module = nullptr;
  // Entry points of a freed module must never be called.
  codec.entries = {};
}

}  // namespace

void LoadJ2KCodec() {
  CodecModule& codec = Codec();
  std::lock_guard<std::mutex> hold(codec.lock);
  if (codec.module) return;
  codec.module = LoadLibraryA(j2k::kLibraryName);
  // A module loaded anew has its entry points looked up anew.
  codec.firstUse = true;
}

void FreeJ2KCodec() {
  CodecModule& codec = Codec();
  std::lock_guard<std::mutex> hold(codec.lock);
  FreeLocked(codec);
}

bool J2KCodecLoaded() {
  CodecModule& codec = Codec();
  std::lock_guard<std::mutex> hold(codec.lock);
  return codec.module != nullptr;
}

J2KState GetJ2KEntryPoints(J2KEntryPoints* entries) {
  CodecModule& codec = Codec();
  std::lock_guard<std::mutex> hold(codec.lock);
  if (!codec.module) return J2KState::NotLoaded;
  if (codec.firstUse) {
    codec.firstUse = false;
    J2KEntryPoints& e = codec.entries;
    const HMODULE m = codec.module;
    // Every entry is looked up, also past a missing one.
    bool found = Find(m, j2k::kGetVersion, &e.getVersion);
    found &= Find(m, j2k::kOpenCustom, &e.openCustom);
    found &= Find(m, j2k::kOpenFile, &e.openFile);
    found &= Find(m, j2k::kClose, &e.close);
    found &= Find(m, j2k::kGetInfo, &e.getInfo);
    found &= Find(m, j2k::kGetResolutionDimensions, &e.getResolutionDimensions);
    found &= Find(m, j2k::kDecode, &e.decode);
    found &= Find(m, j2k::kGetLastError, &e.getLastError);
    found &= Find(m, j2k::kGetErrorStr, &e.getErrorStr);
    if (!found || e.getVersion() < j2k::kVersion) {
      FreeLocked(codec);
      return J2KState::Unusable;
    }
  }
  *entries = codec.entries;
  return J2KState::Ready;
}

}  // namespace ImageCodecs
