// DirectSound over the software mixer: static secondary buffers are PCM voices whose duplicates
// share the data; the primary buffer only keeps its format.
#include "platform/audio/dsound.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "dsound/dsound.h"
#include "platform/audio/calls.h"
#include "platform/audio/pcm_voice.h"

namespace platform {
namespace audio {

namespace {

// Objects constructed and not yet destroyed. A device stays counted while buffers still hold it,
// even after its creator has released it.
std::atomic<int> live_buffers{0};
std::atomic<int> live_devices{0};

// The block alignment and byte rate are not looked at, because both callers work them out again
// from the checked fields.
bool valid_pcm_(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
         f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

class SoundDevice;

// A null voice_ is what marks a primary buffer, and the methods branch on it. The object holds a
// reference on its device from constructor to destructor and deletes itself when its own count
// reaches zero.
class SoundBuffer final : public IDirectSoundBuffer {
 public:
  // A primary buffer (no data) or a secondary over `pcm`.
  SoundBuffer(SoundDevice* device, DWORD flags, const WAVEFORMATEX& format, PcmPtr pcm);
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    count_call("IDirectSoundBuffer::QueryInterface");
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    count_call("IDirectSoundBuffer::Release");
    // The count is kept in a local because refs_ is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    count_call("IDirectSoundBuffer::GetCurrentPosition");
    // The voice counts in frames and the interface in bytes: frame 100 of 16-bit stereo is byte
    // 400. Play and write cursors are reported as the same place, and a primary buffer reports 0.
    const DWORD at = voice_ ? voice_->position() * format_.nBlockAlign : 0;
    if (play) *play = at;
    if (write) *write = at;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
    count_call("IDirectSoundBuffer::GetFormat");
    // A null format is a question about the size needed, answered through written.
    if (!format) {
      if (!written) return DSERR_INVALIDPARAM;
      *written = sizeof(WAVEFORMATEX);
      return DS_OK;
    }
    // The structure is laid out byte by byte, little-endian, so that a smaller size receives an
    // exact prefix: 16 bytes hold everything but the final zero cbSize.
    uint8_t bytes[18];
    put16_(bytes, format_.wFormatTag);
    put16_(bytes + 2, format_.nChannels);
    put32_(bytes + 4, format_.nSamplesPerSec);
    put32_(bytes + 8, format_.nAvgBytesPerSec);
    put16_(bytes + 12, format_.nBlockAlign);
    put16_(bytes + 14, format_.wBitsPerSample);
    put16_(bytes + 16, 0);
    const DWORD n = size < sizeof bytes ? size : static_cast<DWORD>(sizeof bytes);
    std::memcpy(format, bytes, n);
    if (written) *written = n;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetVolume(LONG* volume) override {
    count_call("IDirectSoundBuffer::GetVolume");
    if (!volume) return DSERR_INVALIDPARAM;
    // The control has to be requested in the creation flags; without it even reading the value is
    // refused.
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    *volume = volume_;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetPan(LONG* pan) override {
    count_call("IDirectSoundBuffer::GetPan");
    if (!pan) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    *pan = pan_;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD frequency) override {
    count_call("IDirectSoundBuffer::GetFrequency");
    if (!frequency) return DSERR_INVALIDPARAM;
    if (!voice_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    *frequency = voice_->rate();
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override {
    count_call("IDirectSoundBuffer::GetStatus");
    if (!status) return DSERR_INVALIDPARAM;
    *status = 0;
    if (voice_ && voice_->playing()) *status = DSBSTATUS_PLAYING | (voice_->looping() ? DSBSTATUS_LOOPING : 0);
    // A primary buffer always reports looping while it plays, since Play refuses to start it any
    // other way.
    if (!voice_ && primary_playing_) *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
    return DS_OK;
  }

  // Hands out pointers straight into the voice's PCM data, without a copy. Duplicates share that
  // data, so bytes written through one buffer change what the others play.
  HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2,
                                 LPDWORD bytes2, DWORD flags) override {
    count_call("IDirectSoundBuffer::Lock");
    if (!voice_) return DSERR_PRIOLEVELNEEDED;
    if (!ptr1 || !bytes1) return DSERR_INVALIDPARAM;
    std::vector<uint8_t>& data = voice_->pcm()->bytes;
    const DWORD size = static_cast<DWORD>(data.size());
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = voice_->position() * format_.nBlockAlign;
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    // Rejecting offset >= size here keeps size - offset below from wrapping.
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // A range past the end wraps to the start: with size 1000, offset 900 and 300 bytes, the first
    // part is 100 bytes at 900 and the second 200 bytes at 0.
    const DWORD first = bytes <= size - offset ? bytes : size - offset;
    // A caller who passes no second pointer could not learn of the wrapped part, so the lock fails
    // instead of being silently shortened.
    if (first < bytes && !ptr2) return DSERR_INVALIDPARAM;
    *ptr1 = data.data() + offset;
    *bytes1 = first;
    if (ptr2) *ptr2 = first < bytes ? data.data() : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE Play(DWORD reserved, DWORD priority, DWORD flags) override {
    count_call("IDirectSoundBuffer::Play");
    if (reserved != 0) return DSERR_INVALIDPARAM;
    if (!voice_) {
      // The primary buffer only plays looping.
      if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
      primary_playing_ = true;
      return DS_OK;
    }
    voice_->play((flags & DSBPLAY_LOOPING) != 0);
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override {
    count_call("IDirectSoundBuffer::SetCurrentPosition");
    if (!voice_) return DSERR_INVALIDCALL;
    if (position >= voice_->pcm()->bytes.size()) return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame: with 4 bytes a frame, byte 403 becomes frame 100.
    voice_->set_position(position / format_.nBlockAlign);
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX format) override;

  HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) override {
    count_call("IDirectSoundBuffer::SetVolume");
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    // The value is stored as well as applied, because GetVolume returns it, a duplicate copies it,
    // and a later SetPan needs it to compute the gains again.
    volume_ = volume;
    apply_gains_();
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetPan(LONG pan) override {
    count_call("IDirectSoundBuffer::SetPan");
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    pan_ = pan;
    apply_gains_();
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) override {
    count_call("IDirectSoundBuffer::SetFrequency");
    if (!voice_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // DSBFREQUENCY_ORIGINAL lies outside the permitted range, so it is let through separately and
    // passed to the voice as it is.
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
      return DSERR_INVALIDPARAM;
    voice_->set_rate(frequency);
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE Stop() override {
    count_call("IDirectSoundBuffer::Stop");
    // Covers both kinds of buffer: a secondary stops its voice, while a primary has just the flag
    // to clear.
    if (voice_) voice_->stop();
    primary_playing_ = false;
    return DS_OK;
  }

  // There is nothing to write back, since Lock gave out the live data. The call just checks that
  // both parts lie within the buffer.
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) override {
    count_call("IDirectSoundBuffer::Unlock");
    if (!voice_) return DSERR_INVALIDCALL;
    const uint8_t* begin = voice_->pcm()->bytes.data();
    const uint8_t* end = begin + voice_->pcm()->bytes.size();
    auto inside = [&](LPVOID p, DWORD n) {
      const uint8_t* b = static_cast<const uint8_t*>(p);
      // Null passes, so the empty second part that Lock returns for a range without a wrap can be
      // handed back unchanged.
      return !p || (b >= begin && b + n <= end);
    };
    return inside(ptr1, bytes1) && inside(ptr2, bytes2) ? DS_OK : DSERR_INVALIDPARAM;
  }

  // A duplicate over the same data, with this buffer's controls, stopped at the start.
  SoundBuffer* duplicate() {
    // Needs a voice, so the caller must rule out a primary buffer first. The new object starts
    // with one reference of its own, which goes to whoever asked for the duplicate.
    auto* d = new SoundBuffer(device_, flags_, format_, voice_->pcm());
    d->volume_ = volume_;
    d->pan_ = pan_;
    d->voice_->set_rate(voice_->rate());
    // Has to follow the copies of volume_ and pan_, as the constructor leaves both at 0 and the
    // gains are computed from them.
    d->apply_gains_();
    return d;
  }
  bool primary() const { return !voice_; }

 private:
  // Private, so outside code cannot delete a buffer and has to go through Release.
  ~SoundBuffer();
  static void put16_(uint8_t* p, uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }
  static void put32_(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
  }
  // Combines both controls into one gain per side, the volume's gain times the pan's left or right
  // share, so either setter can call it after changing its own value. A primary buffer keeps the
  // values but has no voice to apply them to.
  void apply_gains_() {
    if (!voice_) return;
    float l, r;
    pan_gains(pan_, &l, &r);
    const float g = gain_of_millibels(volume_);
    voice_->set_gains(g * l, g * r);
  }

  std::atomic<ULONG> refs_{1};
  // A plain pointer, kept valid by the hold() in the constructor and given back by the drop() in
  // the destructor.
  SoundDevice* device_;
  DWORD flags_;
  WAVEFORMATEX format_;
  std::unique_ptr<PcmVoice> voice_;
  LONG volume_ = 0;
  LONG pan_ = 0;
  bool primary_playing_ = false;
};

// Its count adds the callers' references and one for each live buffer. With two buffers left, the
// caller's last Release returns 2 and the device lives on until both are gone.
class SoundDevice final : public IDirectSound {
 public:
  SoundDevice() { ++live_devices; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    count_call("IDirectSound::QueryInterface");
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    count_call("IDirectSound::Release");
    return drop();
  }
  // Buffers hold their device, as their format checks need it, without showing in the counts.
  void hold() { ++refs_; }
  // Shared by Release and the buffer destructor, so whichever comes last deletes the device.
  ULONG drop() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                                              IUnknown* outer) override {
    count_call("IDirectSound::CreateSoundBuffer");
    if (!desc || !buffer || outer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    // Level 0 means that no SetCooperativeLevel call has succeeded yet, and no buffer of either
    // kind can be created before one has.
    if (level_ == 0) return DSERR_PRIOLEVELNEEDED;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      // A primary buffer is described by its flags alone; its format is changed through SetFormat
      // afterwards.
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      // The primary buffer's format until SetFormat changes it.
      WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0};
      *buffer = new SoundBuffer(this, desc->dwFlags, f, nullptr);
      return DS_OK;
    }
    if (!desc->lpwfxFormat || !valid_pcm_(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
    const WAVEFORMATEX& f = *desc->lpwfxFormat;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    auto pcm = std::make_shared<Pcm>();
    pcm->channels = f.nChannels;
    pcm->bits = f.wBitsPerSample;
    pcm->rate = f.nSamplesPerSec;
    // Silence: the 8-bit midpoint, or zero.
    pcm->bytes.assign(desc->dwBufferBytes, f.wBitsPerSample == 8 ? 0x80 : 0);
    WAVEFORMATEX kept = f;
    // Derived from the checked fields instead of trusting the caller's: 16-bit stereo gives 2 * 16
    // / 8 = 4 bytes a frame, and at 22050 Hz 88200 bytes a second. Positions are converted with
    // this value, so it must agree with the samples.
    kept.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
    kept.nAvgBytesPerSec = f.nSamplesPerSec * kept.nBlockAlign;
    kept.cbSize = 0;
    *buffer = new SoundBuffer(this, desc->dwFlags, kept, pcm);
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original,
                                                 LPDIRECTSOUNDBUFFER* duplicate) override {
    count_call("IDirectSound::DuplicateSoundBuffer");
    if (!original || !duplicate) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    // The switch holds a result code; a nonzero one is returned in place of doing the work, after
    // the output has been cleared.
    if (const HRESULT injected = dsound_switches().duplicate) return injected;
    // The cast is unchecked, so the original must be a buffer made by this implementation.
    SoundBuffer* source = static_cast<SoundBuffer*>(original);
    // duplicate() dereferences the voice, which a primary buffer does not have.
    if (source->primary()) return DSERR_INVALIDCALL;
    *duplicate = source->duplicate();
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD level) override {
    count_call("IDirectSound::SetCooperativeLevel");
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    // The injected result applies from DSSCL_PRIORITY upwards, so DSSCL_NORMAL still succeeds. A
    // refused call leaves the earlier level in force.
    if (level >= DSSCL_PRIORITY && dsound_switches().priority_level) return dsound_switches().priority_level;
    level_ = level;
    return DS_OK;
  }

  DWORD level() const { return level_; }

 private:
  ~SoundDevice() { --live_devices; }
  std::atomic<ULONG> refs_{1};
  DWORD level_ = 0;
};

// Defined after SoundDevice because hold() needs the complete type. Without PCM data no voice is
// made, which makes this a primary buffer.
SoundBuffer::SoundBuffer(SoundDevice* device, DWORD flags, const WAVEFORMATEX& format, PcmPtr pcm)
    : device_(device), flags_(flags), format_(format) {
  if (pcm) voice_ = std::make_unique<PcmVoice>(std::move(pcm));
  device_->hold();
  ++live_buffers;
}

SoundBuffer::~SoundBuffer() {
  --live_buffers;
  // May delete the device, if its creator released it earlier and this was the last buffer, so
  // device_ must not be used after this.
  device_->drop();
}

// Works on a primary buffer alone and needs at least DSSCL_PRIORITY on the device. The new format
// is stored for GetFormat to return; no voice is touched. A bad format is reported before a level
// that is too low.
HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX format) {
  count_call("IDirectSoundBuffer::SetFormat");
  if (voice_) return DSERR_INVALIDCALL;
  if (!format || !valid_pcm_(*format)) return DSERR_BADFORMAT;
  if (device_->level() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  format_ = *format;
  format_.nBlockAlign = static_cast<WORD>(format->nChannels * format->wBitsPerSample / 8);
  format_.nAvgBytesPerSec = format->nSamplesPerSec * format_.nBlockAlign;
  format_.cbSize = 0;
  return DS_OK;
}

// The output is cleared before the remaining checks, so a caller sees null after a refused
// aggregation or an injected failure. On success the caller owns the device's first reference.
HRESULT WINAPI DirectSoundCreate(LPCGUID, LPDIRECTSOUND* ds, IUnknown* outer) {
  count_call("DirectSoundCreate");
  if (!ds) return DSERR_INVALIDPARAM;
  *ds = nullptr;
  if (outer) return static_cast<HRESULT>(0x80040110u);  // CLASS_E_NOAGGREGATION
  if (const HRESULT injected = dsound_switches().create) return injected;
  *ds = new SoundDevice;
  return DS_OK;
}

}  // namespace

std::vector<ModuleExport> dsound_exports() { return {module_export("DirectSoundCreate", &DirectSoundCreate)}; }

// One instance for the whole process, returned by reference, so a change made through it affects
// the calls that follow.
DsoundSwitches& dsound_switches() {
  static DsoundSwitches s;
  return s;
}
int dsound_live_buffers() { return live_buffers; }
int dsound_live_devices() { return live_devices; }

}  // namespace audio
}  // namespace platform
