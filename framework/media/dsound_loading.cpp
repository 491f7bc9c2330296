// Finding a sound's file, the WAVE reader and the decoded-sound cache.
#include <cstring>
#include <vector>

#include "framework/media/dsound_manager.h"
#include "framework/media/sound_file_reader.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/sound_lock.h"
#include "platform/fs.h"
#include "q/critical_section.h"
#include "q/file.h"
#include "q/guest_run.h"

namespace Loom {

namespace {

// Longest source path a cache file may name.
constexpr uint16_t kMaxDependencyPath = 255;

bool IsTag(const char tag[4], const char* text) { return std::memcmp(tag, text, 4) == 0; }

// Names that are too short, absolute, on a drive or climbing out with ".." keep no decoded copy:
// the copy is written under the cache folder by the same name.
std::string CachePathFor(const std::string& cacheFolder, const std::string& name) {
  if (name.size() <= 2 || !IsContainedName(name)) return std::string();
  return cacheFolder + "\\" + name + ".wav";
}

void PutLE16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void PutLE32(std::vector<uint8_t>* out, uint32_t v) {
  PutLE16(out, v & 0xFFFF);
  PutLE16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>* out, const char* tag) { out->insert(out->end(), tag, tag + 4); }

}  // namespace

int DSoundManager::LoadSoundByName(const std::string& name) {
  quern::ScopedLock lock(gSoundLock);
  for (int id = 0; id < kMaxSounds; ++id) {
    // A name whose load failed stays recorded; only a loaded sound answers for it.
    if (mSoundBuffers[id] && mSoundNames[id] == name) return id;
  }
  for (int id = kMaxSounds - 1; id >= 0; --id) {
    if (!mSoundBuffers[id]) return LoadSound(id, name) ? id : -1;
  }
  return -1;
}

bool DSoundManager::LoadSound(unsigned int id, const std::string& name) {
  if (id >= kMaxSounds) return false;
  ReleaseSound(id);
  if (!mDevice) return true;
  mSoundNames[id] = name;

  const std::string cachePath = CachePathFor(mCacheFolder, name);
  // The cache is shared with the player's own run: a guest run (a screen saver) only reads it.
  const bool keepsCache = !cachePath.empty() && !quern::guest_run();
  if (!cachePath.empty()) {
    if (LoadWavSound(id, cachePath)) return true;
    if (keepsCache) MakeDirectories(GetDirectoryPart(cachePath, false));
  }
  if (LoadWavSound(id, name + ".wav")) return true;

  // Whatever had to be decoded is kept for the next start; the load stands either way.
  const auto decoded = [&](const std::string& source, bool loaded) {
    if (loaded && keepsCache) WriteCachedSound(id, cachePath, source);
    return loaded;
  };
  if (mUseFModForMp3 && decoded(name + ".mp3", LoadMp3Sound(id, name + ".mp3"))) return true;
  if (decoded(name + ".ogg", LoadOggSound(id, name + ".ogg"))) return true;
  if (decoded(name + ".au", LoadAuSound(id, name + ".au"))) return true;
  // A half-filled buffer left by a failed reader is no sound.
  DropSoundBuffer_(id);
  return false;
}

bool DSoundManager::GetFileWriteTime(const std::string& path, FILETIME* time) {
  const uint64_t value = quern::file_write_time(path.c_str());
  if (time) *time = platform::fs::to_filetime(value);
  return value != 0;
}

bool DSoundManager::LoadWavSound(unsigned int id, const std::string& path) {
  if (id >= kMaxSounds || !mDevice) return false;
  SoundFileReader file(path);
  if (!file.IsOpen()) return false;
  char tag[4];
  uint32_t riffSize = 0;
  if (!file.ReadTag(tag) || !IsTag(tag, "RIFF") || !file.ReadLE32(&riffSize)) return false;
  if (!file.ReadTag(tag) || !IsTag(tag, "WAVE")) return false;

  WAVEFORMATEX format = {};
  format.wBitsPerSample = 16;
  format.nChannels = 1;
  format.nSamplesPerSec = 22050;
  uint8_t scramble = 0;

  uint32_t chunkSize = 0;
  while (file.ReadTag(tag) && file.ReadLE32(&chunkSize)) {
    const int64_t start = file.Tell();
    if (start < 0) return false;
    if (IsTag(tag, "fmt ")) {
      uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
      uint32_t rate = 0, bytesPerSecond = 0;
      if (!file.ReadLE16(&formatTag) || !file.ReadLE16(&channels) || !file.ReadLE32(&rate) ||
          !file.ReadLE32(&bytesPerSecond) || !file.ReadLE16(&blockAlign) || !file.ReadLE16(&bits))
        return false;
      if (formatTag != WAVE_FORMAT_PCM) return false;
      format.nChannels = channels;
      format.nSamplesPerSec = rate;
      format.wBitsPerSample = bits;
    } else if (IsTag(tag, "dep ")) {
      // A cache file is good only while its source keeps the write time it was decoded from.
      uint16_t length = 0;
      if (!file.ReadLE16(&length) || length > kMaxDependencyPath) return false;
      std::string source(length, '\0');
      uint32_t low = 0, high = 0;
      if (!file.ReadAll(&source[0], length) || !file.ReadLE32(&low) || !file.ReadLE32(&high)) return false;
      FILETIME now = {};
      GetFileWriteTime(source, &now);
      if (now.dwLowDateTime != low || now.dwHighDateTime != high) return false;
    } else if (IsTag(tag, "xor ")) {
      if (!file.ReadAll(&scramble, 1)) return false;
    } else if (IsTag(tag, "data")) {
      // Data the file does not hold would only make a buffer that cannot be filled.
      if (static_cast<uint64_t>(start) + chunkSize > file.Size()) return false;
      const uint32_t length = chunkSize;
      IDirectSoundBuffer* buffer = CreateSoundBuffer_(id, format, length);
      if (!buffer) return false;
      void* data = nullptr;
      DWORD locked = 0;
      if (FAILED(buffer->Lock(0, length, &data, &locked, nullptr, nullptr, 0))) return false;
      const uint32_t read = file.Read(data, locked);
      file.Close();
      if (scramble != 0) {
        uint8_t* bytes = static_cast<uint8_t*>(data);
        for (uint32_t i = 0; i < read; ++i) bytes[i] ^= scramble;
      }
      const bool unlocked = SUCCEEDED(buffer->Unlock(data, locked, nullptr, 0));
      return unlocked && read == length;
    }
    // Chunks follow one another with no pad byte.
    const uint64_t next = static_cast<uint64_t>(start) + chunkSize;
    if (next > file.Size() || !file.Seek(next)) return false;
  }
  return false;
}

bool DSoundManager::WriteCachedSound(unsigned int id, const std::string& cachePath, const std::string& sourcePath) {
  if (cachePath.empty() || id >= kMaxSounds || !mSoundBuffers[id]) return false;
  if (sourcePath.size() > 0xFFFF) return false;
  IDirectSoundBuffer* buffer = mSoundBuffers[id];
  const uint32_t length = mSoundLengths[id];
  void* data = nullptr;
  DWORD locked = 0;
  if (FAILED(buffer->Lock(0, length, &data, &locked, nullptr, nullptr, 0))) return false;
  FILE* file = platform::fs::fopen(cachePath.c_str(), "wb");
  if (!file) {
    buffer->Unlock(data, locked, nullptr, 0);
    return false;
  }
  WAVEFORMATEX format = {};
  DWORD formatSize = 0;
  buffer->GetFormat(&format, 18, &formatSize);
  FILETIME sourceTime = {};
  GetFileWriteTime(sourcePath, &sourceTime);

  const uint32_t n = static_cast<uint32_t>(sourcePath.size());
  std::vector<uint8_t> head;
  head.reserve(71 + n);
  PutTag(&head, "RIFF");
  PutLE32(&head, length + n + 63);
  PutTag(&head, "WAVE");
  PutTag(&head, "fmt ");
  PutLE32(&head, 16);
  PutLE16(&head, WAVE_FORMAT_PCM);
  PutLE16(&head, format.nChannels);
  PutLE32(&head, format.nSamplesPerSec);
  PutLE32(&head, format.nSamplesPerSec * format.nBlockAlign);
  PutLE16(&head, format.nBlockAlign);
  PutLE16(&head, format.wBitsPerSample);
  PutTag(&head, "dep ");
  PutLE32(&head, n + 10);
  PutLE16(&head, n);
  head.insert(head.end(), sourcePath.begin(), sourcePath.end());
  PutLE32(&head, sourceTime.dwLowDateTime);
  PutLE32(&head, sourceTime.dwHighDateTime);
  PutTag(&head, "xor ");
  PutLE32(&head, 1);
  head.push_back(kCacheScramble);
  PutTag(&head, "data");
  PutLE32(&head, length);
  bool written = fwrite(head.data(), 1, head.size(), file) == head.size();

  // Scrambled a piece at a time into a copy, so the buffer never holds anything but its sound.
  const uint8_t* plain = static_cast<const uint8_t*>(data);
  uint8_t piece[16384];
  for (uint32_t at = 0; written && at < locked; at += sizeof piece) {
    const uint32_t count = locked - at < sizeof piece ? locked - at : static_cast<uint32_t>(sizeof piece);
    for (uint32_t i = 0; i < count; ++i) piece[i] = plain[at + i] ^ kCacheScramble;
    written = fwrite(piece, 1, count, file) == count;
  }
  written = fclose(file) == 0 && written;
  const bool unlocked = SUCCEEDED(buffer->Unlock(data, locked, nullptr, 0));
  return unlocked && written;
}

}  // namespace Loom
