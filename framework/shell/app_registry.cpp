// Registry values of the application, recorded into the demo and replayed from it, the user
// settings kept there, and the product version from the version resource.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/shell/loom_app_base.h"
#include "platform/registry.h"
#include "q/guest_run.h"
#include "win32/modules.h"
#include "win32/registry.h"

namespace Loom {

namespace {

using VersionSizeFn = DWORD (*)(LPCSTR, LPDWORD);
using VersionInfoFn = BOOL (*)(LPCSTR, DWORD, DWORD, LPVOID);
using VersionQueryFn = BOOL (*)(LPCVOID, LPCSTR, LPVOID*, UINT*);

}  // namespace

// Splits a value path at its last backslash: "Video\Width" gives the value name "Width" and a key
// that ends in "\Video". Without a backslash the whole path is the name.
std::string LoomAppBase::RegistryKeyPath_(const std::string& valuePath, std::string* valueName) const {
  std::string key = "SOFTWARE\\" + mRegKey;
  // A separator at the end of mRegKey is dropped, as the subkey is added with one of its own.
  if (!mRegKey.empty() && (key.back() == '\\' || key.back() == '/')) key.pop_back();
  const size_t cut = valuePath.rfind('\\');
  if (cut == std::string::npos) {
    *valueName = valuePath;
  } else {
    key += "\\" + valuePath.substr(0, cut);
    *valueName = valuePath.substr(cut + 1);
  }
  return key;
}

// Returns whether the value was stored, or in a playback whether it was stored during the
// recording. An empty mRegKey means the application has no registry place, and nothing is done.
bool LoomAppBase::WriteRegistryValue(const std::string& valuePath, unsigned type, const uint8_t* data, int length) {
  if (mRegKey.empty()) return false;
  // A replay writes nothing and takes each write's recorded answer, a guest's too: the records
  // after it stay in step.
  if (mPlaying && DemoActive_()) {
    // Once a close has been acted on, the demo is no longer in step with the program, so the write
    // is reported as done without taking a record.
    if (mClosing) return true;
    ReadDemoRecordHeader();
    ConsumeDemoRecordHeader();
    return mDemoStream.ReadBits(1, false) == 1;
  }
  // A guest run (a screen saver) would write back what it read at its start over the player's
  // run's settings; it keeps no recording to note the write in either.
  if (quern::guest_run()) return false;
  std::string name;
  const std::string key = RegistryKeyPath_(valuePath, &name);
  HKEY handle = nullptr;
  // An existing key is opened for writing; only when that fails is it created.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_WRITE, &handle) != ERROR_SUCCESS) {
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, "Key", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &handle, &disposition) != ERROR_SUCCESS) {
      handle = nullptr;
    }
  }
  bool written = false;
  if (handle) {
    written = RegSetValueExA(handle, name.c_str(), 0, type, data, static_cast<DWORD>(std::max(length, 0))) ==
              ERROR_SUCCESS;
    RegCloseKey(handle);
  }
  // Only the outcome goes into the demo, as a single bit, not the data. The playback branch above
  // must read just what is written here.
  if (mRecording && DemoActive_()) {
    WriteDemoRecordHeader(kDemoRegistryWrite);
    mDemoStream.WriteBits(written ? 1 : 0, 1);
  }
  return written;
}

bool LoomAppBase::WriteRegistryString(const std::string& valuePath, const std::string& text) {
  return WriteRegistryValue(valuePath, REG_SZ, reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<int>(text.size()));
}

// On entry *length is the room in data, on success the size of the value. A playback answers from
// the demo, so a replay does not depend on what the registry holds now.
bool LoomAppBase::ReadRegistryValue(const std::string& valuePath, unsigned* type, uint8_t* data, int* length,
                                    HKEY root) {
  if (mRegKey.empty()) return false;
  const int capacity = std::max(*length, 0);
  if (mPlaying && DemoActive_()) {
    if (mClosing) return false;
    ReadDemoRecordHeader();
    ConsumeDemoRecordHeader();
    if (mDemoStream.ReadBits(1, false) != 1) return false;
    *type = static_cast<unsigned>(mDemoStream.ReadLong());
    const int stored = mDemoStream.ReadLong();
    // The stored length is held to what is left in the demo, so a damaged one cannot ask for a
    // huge buffer or a read past the end.
    const int recorded = std::min(stored, RemainingDemoBytes_());
    // The recorded value is consumed whole; more than the caller holds is answered as too long.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(recorded, 0)));
    if (!bytes.empty()) mDemoStream.ReadBytes(bytes.data(), recorded);
    *length = static_cast<int>(bytes.size());
    // Returned only after the bytes have been read, so the next record starts in the right place.
    // The type and the length are already set by then.
    if (recorded > capacity) return false;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return true;
  }
  std::string name;
  const std::string key = RegistryKeyPath_(valuePath, &name);
  HKEY handle = nullptr;
  bool found = false;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
    DWORD valueType = 0;
    DWORD size = static_cast<DWORD>(capacity);
    // The size goes in as the room available and comes back as the value's size. A value too large
    // for the buffer is an error and counts as not found.
    found = RegQueryValueExA(handle, name.c_str(), nullptr, &valueType, data, &size) == ERROR_SUCCESS;
    if (found) {
      *type = valueType;
      *length = static_cast<int>(size);
    }
    RegCloseKey(handle);
  }
  // Written in the order the playback reads: the found bit, then type, length and bytes. A value
  // that was not found leaves the bit alone.
  if (mRecording && DemoActive_()) {
    WriteDemoRecordHeader(kDemoRegistryRead);
    mDemoStream.WriteBits(found ? 1 : 0, 1);
    if (found) {
      mDemoStream.WriteLong(static_cast<int32_t>(*type));
      mDemoStream.WriteLong(*length);
      mDemoStream.WriteBytes(data, *length);
    }
  }
  return found;
}

// Accepts only a four-byte REG_DWORD and leaves *value untouched otherwise. The lowest byte comes
// first: 10 01 00 00 in hex is 0x110, or 272.
bool LoomAppBase::ReadRegistryDword_(const char* name, int* value) {
  unsigned type = 0;
  uint8_t bytes[4] = {};
  int length = sizeof bytes;
  if (!ReadRegistryValue(name, &type, bytes, &length) || type != REG_DWORD || length != 4) return false;
  *value = static_cast<int>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

bool LoomAppBase::WriteRegistryDword_(const char* name, int value) {
  const uint32_t v = static_cast<uint32_t>(value);
  // Split by shifts, lowest byte first, so the stored form matches ReadRegistryDword_ whatever the
  // byte order of the processor.
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24)};
  return WriteRegistryValue(name, REG_DWORD, bytes, 4);
}

void LoomAppBase::SaveSettings() {
  // One replacement of the settings file for them all: the session's end stays quick on a slow disk.
  platform::registry::Batch batch;
  if (mVolumesInSettings) {
    // Volumes are stored in hundredths, 0.5 as 50, and LoadSettings divides by 100 again.
    WriteRegistryDword_("MusicVolume", static_cast<int>(mMusicVolume * 100));
    WriteRegistryDword_("SfxVolume", static_cast<int>(mSfxVolume * 100));
  }
  // Automatic mutes are taken off, so they are not remembered: a count of 1 that is automatic
  // stores 0, a count of 2 with one automatic stores 1.
  WriteRegistryDword_("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
  WriteRegistryDword_("PreferredX", mPreferredX);
  WriteRegistryDword_("PreferredY", mPreferredY);
  WriteRegistryDword_("CustomCursors", mCustomCursors ? 1 : 0);
  WriteRegistryDword_("InProgress", 0);
  WriteRegistryDword_("WaitForVSync", mWaitForVSync ? 1 : 0);
}

// A value that is missing or of the wrong type leaves its member as it was, so the defaults hold
// at a first start.
void LoomAppBase::LoadSettings() {
  mSettingsLoaded = true;
  if (mRegKey.empty()) return;
  int value = 0;
  if (mVolumesInSettings && ReadRegistryDword_("MusicVolume", &value)) mMusicVolume = value / 100.0;
  if (mVolumesInSettings && ReadRegistryDword_("SfxVolume", &value)) mSfxVolume = value / 100.0;
  if (ReadRegistryDword_("Muted", &value)) mMuteCount = value;
  if (ReadRegistryDword_("PreferredX", &value)) mPreferredX = value;
  if (ReadRegistryDword_("PreferredY", &value)) mPreferredY = value;
  if (ReadRegistryDword_("CustomCursors", &value)) {
    mCustomCursors = value != 0;
    ApplyCursor();
  }
  if (ReadRegistryDword_("WaitForVSync", &value)) mWaitForVSync = value != 0;
  // Has to be read before the write below replaces what the last run left. Without a stored value
  // mLastRunClean keeps its default.
  if (ReadRegistryDword_("InProgress", &value)) mLastRunClean = value == 0;
  // Left at 1 until SaveSettings, so the next start knows whether this run ended cleanly (a guest
  // writes nothing).
  WriteRegistryDword_("InProgress", 1);
}

// The version functions are looked up in mVersionDll at run time. A missing library, function,
// resource or entry gives an empty string.
std::string LoomAppBase::GetProductVersion(const std::string& path) {
  if (!mVersionDll) return std::string();
  auto size = reinterpret_cast<VersionSizeFn>(GetProcAddress(mVersionDll, "GetFileVersionInfoSizeA"));
  auto info = reinterpret_cast<VersionInfoFn>(GetProcAddress(mVersionDll, "GetFileVersionInfoA"));
  auto query = reinterpret_cast<VersionQueryFn>(GetProcAddress(mVersionDll, "VerQueryValueA"));
  if (!size || !info || !query) return std::string();
  DWORD handle = 0;
  const DWORD bytes = size(path.c_str(), &handle);
  if (bytes == 0) return std::string();
  std::vector<uint8_t> block(bytes);
  if (!info(path.c_str(), 0, bytes, block.data())) return std::string();
  // Two string tables are tried in turn and the first with a product version wins; a file that has
  // only other tables gives an empty string.
  for (const char* key : {"\\StringFileInfo\\040904B0\\ProductVersion", "\\StringFileInfo\\040904E4\\ProductVersion"}) {
    void* text = nullptr;
    UINT length = 0;
    // The text points into block, so it is copied into the result before the block is freed.
    if (query(block.data(), key, &text, &length) && text) return std::string(static_cast<const char*>(text));
  }
  return std::string();
}

}  // namespace Loom
