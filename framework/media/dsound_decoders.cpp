// The compressed sound kinds: MP3 through FMOD, Ogg Vorbis through libvorbisfile over the pak
// helpers, and Sun audio.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstring>
#include <vector>

#include "framework/media/dsound_manager.h"
#include "framework/media/fmod_instance.h"
#include "framework/media/sound_file_reader.h"

namespace Loom {

namespace {

// ---- libvorbisfile over the pak helpers ------------------------------------------------------

size_t OggRead(void* buffer, size_t size, size_t count, void* source) {
  // Keeps a zero size away from the divisions below.
  if (size == 0 || count == 0) return 0;
  // PakFRead counts in int, so a larger request is cut to a whole number of items: for items of 4
  // bytes, to 2147483644.
  const size_t bytes = size * count > INT_MAX ? INT_MAX - INT_MAX % size : size * count;
  const int read = PakFRead(buffer, 1, static_cast<int>(bytes), static_cast<PFILE*>(source));
  // The answer is in whole items, as fread gives it.
  return read > 0 ? static_cast<size_t>(read) / size : 0;
}

int OggSeek(void* source, ogg_int64_t offset, int origin) {
  // The pak helpers seek with a 32-bit offset; a larger one is refused, since the cast would move
  // to the wrong place.
  if (offset < INT32_MIN || offset > INT32_MAX) return -1;
  return PakFSeek(static_cast<PFILE*>(source), static_cast<LONG>(offset), origin);
}

int OggClose(void* source) { return PakFClose(static_cast<PFILE*>(source)); }

long OggTell(void* source) { return PakFTell(static_cast<PFILE*>(source)); }

// ---- Sun audio -------------------------------------------------------------------------------

// The 8-bit mu-law code's magnitude, before the scaling by 4.
int MuLawMagnitude(int k) {
  // Takes codes 128 to 255, the higher the quieter: 255 gives 0 and 128 gives 7904. The step
  // between codes doubles with each segment of 16, from 2 to 256.
  if (k >= 240) return (255 - k) * 2;
  if (k >= 224) return (247 - k) * 4;
  if (k >= 208) return (235 - k) * 8;
  if (k >= 192) return (221 - k) * 16;
  if (k >= 176) return (206 - k) * 32;
  if (k >= 160) return 12192 - 64 * k;
  if (k >= 144) return 22368 - 128 * k;
  // 128 is the loudest code of the top segment, like 129 ... 143.
  return 40672 - 256 * k;
}

int16_t MuLawSample(uint8_t b) {
  // Bit 7 is only the sign, so it is set for the lookup. Codes 0x00 and 0x80 give -31616 and
  // 31616, which fit 16 bits.
  const int magnitude = MuLawMagnitude(b | 0x80) * 4;
  return static_cast<int16_t>(b < 128 ? -magnitude : magnitude);
}

constexpr uint32_t kAuMuLaw = 1;
constexpr uint32_t kAuLinear8 = 2;

}  // namespace

// FMOD decodes the whole file into a sample, whose PCM data is then copied into a DirectSound
// buffer. The sample is only a stopover and is freed on both ways out once it has been loaded.
bool DSoundManager::LoadMp3Sound(unsigned int id, const std::string& path) {
  if (id >= kMaxSounds || !mDevice || !mUseFModForMp3 || !gFModInstance) return false;
  FMOD_INSTANCE* fmod = gFModInstance;
  FSOUND_SAMPLE* sample = fmod->FSOUND_Sample_Load(-1, path.c_str(), 0, 0);
  if (!sample) return false;
  const unsigned int mode = fmod->FSOUND_Sample_GetMode(sample);
  int frequency = 0;
  fmod->FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
  WAVEFORMATEX format = {};
  format.wBitsPerSample = (mode & FSOUND_8BITS) ? 8 : 16;
  format.nChannels = (mode & FSOUND_MONO) ? 1 : 2;
  format.nSamplesPerSec = static_cast<DWORD>(frequency);
  const uint32_t blockAlign = format.nChannels * format.wBitsPerSample / 8u;
  // The sample's length is in frames: 1000 frames of 16-bit stereo make 4000 bytes. Worked out in
  // 64 bits, so that an oversized sound is caught by the DSBSIZE_MAX test and does not wrap to a
  // small size.
  const uint64_t length = static_cast<uint64_t>(fmod->FSOUND_Sample_GetLength(sample)) * blockAlign;
  IDirectSoundBuffer* buffer =
      length <= DSBSIZE_MAX ? CreateSoundBuffer_(id, format, static_cast<uint32_t>(length)) : nullptr;
  if (!buffer) {
    fmod->FSOUND_Sample_Free(sample);
    return false;
  }
  void* data = nullptr;
  DWORD locked = 0;
  if (SUCCEEDED(buffer->Lock(0, static_cast<DWORD>(length), &data, &locked, nullptr, nullptr, 0))) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    unsigned int length1 = 0, length2 = 0;
    if (fmod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(length), &part1, &part2, &length1, &length2)) {
      // Bounded by both locked regions, which need not be equally long.
      std::memcpy(data, part1, length1 < locked ? length1 : locked);
      fmod->FSOUND_Sample_Unlock(sample, part1, part2, length1, length2);
    }
    buffer->Unlock(data, locked, nullptr, 0);
  }
  fmod->FSOUND_Sample_Free(sample);
  return true;
}

bool DSoundManager::LoadOggSound(unsigned int id, const std::string& path) {
  if (id >= kMaxSounds || !mDevice) return false;
  SoundFileReader file(path);
  if (!file.IsOpen()) return false;
  const ov_callbacks callbacks = {OggRead, OggSeek, OggClose, OggTell};
  OggVorbis_File vorbis;
  // When opening fails libvorbisfile does not close the file, so it stays with the reader.
  if (ov_open_callbacks(file.Handle(), &vorbis, nullptr, 0, callbacks) < 0) return false;
  // From here on the decoder closes the file.
  file.Release();

  bool filled = false;
  const vorbis_info* info = ov_info(&vorbis, -1);
  const ogg_int64_t frames = ov_pcm_total(&vorbis, -1);
  // The limit is divided down so that the product for the length cannot overflow. Stereo allows
  // 67108863 frames.
  if (info && info->channels > 0 && frames > 0 &&
      static_cast<uint64_t>(frames) <= DSBSIZE_MAX / 2 / static_cast<uint64_t>(info->channels)) {
    WAVEFORMATEX format = {};
    format.nChannels = static_cast<WORD>(info->channels);
    format.nSamplesPerSec = static_cast<DWORD>(info->rate);
    format.wBitsPerSample = 16;
    const uint32_t length = static_cast<uint32_t>(frames) * format.nChannels * 2;
    IDirectSoundBuffer* buffer = CreateSoundBuffer_(id, format, length);
    void* data = nullptr;
    DWORD locked = 0;
    if (buffer && SUCCEEDED(buffer->Lock(0, length, &data, &locked, nullptr, nullptr, 0))) {
      char* out = static_cast<char*>(data);
      uint32_t done = 0;
      int section = 0;
      while (done < locked) {
        const uint32_t room = locked - done;
        // One call decodes only a small piece, hence the loop. The arguments 0, 2, 1 ask for
        // little-endian, 16-bit, signed samples, matching the format above.
        const long got = ov_read(&vorbis, out + done, room > INT_MAX ? INT_MAX : static_cast<int>(room), 0, 2, 1,
                                 &section);
        // Zero is the end of the stream and a negative value an error; either leaves the buffer
        // short, and the load then fails below.
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
      }
      buffer->Unlock(data, locked, nullptr, 0);
      filled = done == length;
    }
  }
  // Needed on every path once the open has succeeded; it also closes the file through OggClose.
  ov_clear(&vorbis);
  return filled;
}

bool DSoundManager::LoadAuSound(unsigned int id, const std::string& path) {
  if (id >= kMaxSounds || !mDevice) return false;
  SoundFileReader file(path);
  if (!file.IsOpen()) return false;
  char magic[4];
  uint32_t offset = 0, size = 0, encoding = 0, rate = 0, channels = 0;
  if (!file.ReadTag(magic) || std::memcmp(magic, ".snd", 4) != 0) return false;
  // The header's numbers are big-endian and must be read in this order, as the file stores them.
  if (!file.ReadBE32(&offset) || !file.ReadBE32(&size) || !file.ReadBE32(&encoding) || !file.ReadBE32(&rate) ||
      !file.ReadBE32(&channels))
    return false;
  // The samples begin where the header says, which may be beyond the fields read here.
  if (!file.Seek(offset)) return false;
  if (encoding != kAuMuLaw && encoding != kAuLinear8) return false;
  // An unknown size (all ones) or one past the end means "to the end of the file".
  const uint64_t held = file.Size() > offset ? file.Size() - offset : 0;
  if (size > held) size = static_cast<uint32_t>(held);

  WAVEFORMATEX format = {};
  // A count too big for the field becomes 0; a plain cast would turn 65537 into 1.
  format.nChannels = static_cast<WORD>(channels > 0xFFFF ? 0 : channels);
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = encoding == kAuMuLaw ? 16 : 8;
  // Mu-law holds one byte per 16-bit sample, so 8000 bytes in the file need 16000 in the buffer.
  const uint64_t length = static_cast<uint64_t>(size) * format.wBitsPerSample / 8;
  if (length == 0 || length > DSBSIZE_MAX) return false;
  IDirectSoundBuffer* buffer = CreateSoundBuffer_(id, format, static_cast<uint32_t>(length));
  if (!buffer) return false;
  void* data = nullptr;
  DWORD locked = 0;
  if (FAILED(buffer->Lock(0, static_cast<DWORD>(length), &data, &locked, nullptr, nullptr, 0))) return false;
  std::vector<uint8_t> raw(size);
  const uint32_t read = file.Read(raw.data(), size);
  file.Close();
  uint8_t* out = static_cast<uint8_t*>(data);
  if (encoding == kAuMuLaw) {
    // Both bytes of a sample must fit the locked region.
    for (uint32_t i = 0; i < read && 2 * i + 1 < locked; ++i) {
      const uint16_t sample = static_cast<uint16_t>(MuLawSample(raw[i]));
      // Low byte first, as DirectSound expects: 31616, or 0x7B80, is stored as 80 7B.
      out[2 * i] = static_cast<uint8_t>(sample);
      out[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
  } else {
    // Sun's 8-bit samples are signed, DirectSound's unsigned.
    for (uint32_t i = 0; i < read && i < locked; ++i) out[i] = raw[i] ^ 0x80;
  }
  // The buffer is unlocked even after a short read, which then still makes the load fail.
  const bool unlocked = SUCCEEDED(buffer->Unlock(data, locked, nullptr, 0));
  return unlocked && read == size;
}

}  // namespace Loom
