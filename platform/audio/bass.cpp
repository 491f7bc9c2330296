// BASS over the software mixer: streams decoded from memory play as PCM voices, everything else
// is tracker music through libopenmpt. Values follow what the callers send (see bass/bass.h).
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "bass/bass.h"
#include "platform/audio/calls.h"
#include "platform/audio/decode.h"
#include "platform/audio/module_voice.h"
#include "platform/audio/modules.h"
#include "platform/audio/pcm_voice.h"

namespace platform {
namespace audio {

namespace {

constexpr int kErrorNoPlay = 24;  // BASS_ERROR_NOPLAY

// Exactly one of stream and music is set. Code throughout tests music and otherwise uses stream
// unchecked, so a channel must have its voice before add_channel_ takes it.
struct Channel {
  std::unique_ptr<PcmVoice> stream;
  std::unique_ptr<ModuleVoice> music;
  int volume = 100;
  int pan = 0;
  // 50 is neutral: apply_gain_ divides by 50, so 0 silences the music and 100 doubles its gain.
  int amplify = 50;
  DWORD flags = 0;
  // Set by ChannelPause only, not by the global Stop, so that Start can tell which channels should
  // stay paused.
  bool user_paused = false;
};

// The volumes run from 0 to 100, and each setter limits or rejects what lies outside. They
// multiply with each channel's own volume in apply_gain_.
struct Bass {
  // Entry points take it before touching this state. Helpers such as fail_, channel_ and
  // apply_gain_ rely on the caller holding it, while music_load_ takes it itself.
  std::recursive_mutex lock;
  bool initialised = false;
  // False between Stop and Start; ChannelPlay refuses to play in that time.
  bool started = true;
  int music_volume = 100;
  int sample_volume = 100;
  int stream_volume = 100;
  int output_volume = 100;
  DWORD buffer_ms = 500;
  int error = BASS_OK;
  // Starts at 1 because 0 is what a failed load returns. Neither Free nor bass_reset sets it back,
  // so a handle from before them doesn't come to name a new channel.
  DWORD next_handle = 1;
  std::map<DWORD, Channel> channels;
};

// Allocated once and never deleted, so the lock and the channels still exist for calls that arrive
// while static objects are being destroyed at exit.
Bass& bass() {
  static Bass* b = new Bass;
  return *b;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// Records the code for ErrorGetCode and hands the value back, so an entry point can fail in one
// return statement. T comes from the value, which is why callers write 0u or cast -1 to their
// return type.
template <class T>
T fail_(int code, T value) {
  bass().error = code;
  return value;
}

// A success wipes an earlier error, so the stored code tells of the latest call that reported a
// result, not of the latest failure.
template <class T>
T ok_(T value) {
  bass().error = BASS_OK;
  return value;
}

// Gives null for an unknown or freed handle. The pointer holds only until the channel is erased,
// so it must not be kept after the lock is released.
Channel* channel_(DWORD handle) {
  auto it = bass().channels.find(handle);
  return it == bass().channels.end() ? nullptr : &it->second;
}

// Multiplies the volumes as fractions. Output 50, channel 80 and stream volume 100 give 0.4; a pan
// of 25 then lowers the left side to 0.3 and leaves the right at 0.4. Panning only lowers the far
// side and isn't applied to music. The voice is told the result, so each setter that changes a
// factor has to call this again.
void apply_gain_(Channel& c) {
  const Bass& b = bass();
  const float out = b.output_volume / 100.0f * c.volume / 100.0f;
  if (c.music) {
    c.music->set_gain(out * b.music_volume / 100.0f * c.amplify / 50.0f);
  } else {
    const float g = out * b.stream_volume / 100.0f;
    const float left = c.pan > 0 ? (100 - c.pan) / 100.0f : 1.0f;
    const float right = c.pan < 0 ? (100 + c.pan) / 100.0f : 1.0f;
    c.stream->set_gains(g * left, g * right);
  }
}

void apply_all_gains_() {
  for (auto& kv : bass().channels) apply_gain_(kv.second);
}

bool playing_(Channel& c) { return c.music ? c.music->playing() : c.stream->playing(); }

// Leaves user_paused alone; callers decide whether a pause is the channel's own or global.
void set_paused_(Channel& c, bool paused) {
  if (c.music) c.music->set_paused(paused);
  else c.stream->set_paused(paused);
}

// Music and streams draw handles from one counter and share one map, so a handle alone tells which
// channel is meant, and the type-specific calls check which voice it has.
DWORD add_channel_(Channel c, DWORD flags) {
  Bass& b = bass();
  const DWORD h = b.next_handle++;
  c.flags = flags;
  // Music learns about looping here. A stream gets it from the stored flags each time ChannelPlay
  // starts it.
  if (c.music) c.music->set_looping(flags & BASS_SAMPLE_LOOP);
  Channel& stored = b.channels.emplace(h, std::move(c)).first->second;
  // The volumes may have been changed before this channel existed, so the new voice is brought in
  // line at once.
  apply_gain_(stored);
  return h;
}

// Accepts devices -1, 0 and 1. A second call without Free in between fails and changes nothing.
// The volumes are left alone, so values given through SetConfig before this call still apply.
BOOL init_(int device) {
  Bass& b = bass();
  if (b.initialised) return fail_(BASS_ERROR_ALREADY, FALSE);
  if (device < -1 || device > 1) return fail_(BASS_ERROR_DEVICE, FALSE);
  b.initialised = true;
  b.started = true;
  Mixer::get().sync();
  return ok_(TRUE);
}

// The newer signature has one argument more than InitOld. Both are exported under the same name,
// and bass_exports picks the one the caller was built for; where WINAPI means stdcall, a wrong
// argument count would unbalance the caller's stack.
BOOL WINAPI Init(int device, DWORD, DWORD, HWND, const GUID*) {
  count_call("BASS_Init");
  Guard g(bass().lock);
  return init_(device);
}

BOOL WINAPI InitOld(int device, DWORD, DWORD, HWND) {
  count_call("BASS_Init");
  Guard g(bass().lock);
  return init_(device);
}

BOOL WINAPI Free() {
  count_call("BASS_Free");
  Guard g(bass().lock);
  if (!bass().initialised) return fail_(BASS_ERROR_INIT, FALSE);
  // Destroys the voices along with their channels. Handles still held by the caller then fail with
  // BASS_ERROR_HANDLE.
  bass().channels.clear();
  bass().initialised = false;
  return ok_(TRUE);
}

BOOL WINAPI Stop() {
  count_call("BASS_Stop");
  Guard g(bass().lock);
  if (!bass().initialised) return fail_(BASS_ERROR_INIT, FALSE);
  bass().started = false;
  // Pauses the voices but leaves user_paused as it is, for Start to read.
  for (auto& kv : bass().channels) set_paused_(kv.second, true);
  return ok_(TRUE);
}

BOOL WINAPI Start() {
  count_call("BASS_Start");
  Guard g(bass().lock);
  if (!bass().initialised) return fail_(BASS_ERROR_INIT, FALSE);
  bass().started = true;
  // Each channel returns to its own state: if one was paused with ChannelPause and another was
  // playing before Stop, only the second resumes.
  for (auto& kv : bass().channels) set_paused_(kv.second, kv.second.user_paused);
  return ok_(TRUE);
}

int clamp100_(int v) { return std::max(0, std::min(100, v)); }

BOOL WINAPI SetGlobalVolumes(int music, int sample, int stream) {
  count_call("BASS_SetGlobalVolumes");
  Guard g(bass().lock);
  if (!bass().initialised) return fail_(BASS_ERROR_INIT, FALSE);
  // A negative argument means no change and a larger one is capped: (-1, -1, 150) sets the stream
  // volume to 100 and leaves the other two.
  if (music >= 0) bass().music_volume = clamp100_(music);
  if (sample >= 0) bass().sample_volume = clamp100_(sample);
  if (stream >= 0) bass().stream_volume = clamp100_(stream);
  apply_all_gains_();
  return ok_(TRUE);
}

BOOL WINAPI SetVolume(DWORD volume) {
  count_call("BASS_SetVolume");
  Guard g(bass().lock);
  if (!bass().initialised) return fail_(BASS_ERROR_INIT, FALSE);
  // Out of range is refused here, not capped. The argument is unsigned, so a caller's -1 arrives
  // as a huge number and is refused as well.
  if (volume > 100) return fail_(BASS_ERROR_ILLPARAM, FALSE);
  bass().output_volume = static_cast<int>(volume);
  apply_all_gains_();
  return ok_(TRUE);
}

DWORD WINAPI GetVolume() {
  count_call("BASS_GetVolume");
  Guard g(bass().lock);
  // Failure is -1, since 0 is a valid volume.
  if (!bass().initialised) return fail_(BASS_ERROR_INIT, static_cast<DWORD>(-1));
  return ok_(static_cast<DWORD>(bass().output_volume));
}

// Doesn't ask for Init first, unlike SetVolume and SetGlobalVolumes, so a program can configure
// volumes up front.
BOOL WINAPI SetConfig(DWORD option, DWORD value) {
  count_call("BASS_SetConfig");
  Guard g(bass().lock);
  Bass& b = bass();
  switch (option) {
    case BASS_CONFIG_BUFFER: b.buffer_ms = value; break;
    // The cap is applied while the value is still unsigned. Cast first, 0x80000000 would turn
    // negative and end up as 0 instead of 100.
    case BASS_CONFIG_GVOL_MUSIC: b.music_volume = clamp100_(static_cast<int>(std::min<DWORD>(value, 100))); break;
    case BASS_CONFIG_GVOL_STREAM: b.stream_volume = clamp100_(static_cast<int>(std::min<DWORD>(value, 100))); break;
    // Returns before the gains are touched, so an unknown option changes nothing but the error
    // code.
    default: return fail_(BASS_ERROR_ILLTYPE, FALSE);
  }
  apply_all_gains_();
  return ok_(TRUE);
}

DWORD WINAPI GetConfig(DWORD option) {
  count_call("BASS_GetConfig");
  Guard g(bass().lock);
  switch (option) {
    case BASS_CONFIG_BUFFER: return ok_(bass().buffer_ms);
    case BASS_CONFIG_GVOL_MUSIC: return ok_(static_cast<DWORD>(bass().music_volume));
    case BASS_CONFIG_GVOL_STREAM: return ok_(static_cast<DWORD>(bass().stream_volume));
    // -1 marks an unknown option, as 0 is a possible setting.
    default: return fail_(BASS_ERROR_ILLTYPE, static_cast<DWORD>(-1));
  }
}

// Uses neither the lock nor ok_, so an error from an earlier call can still be read afterwards.
DWORD WINAPI GetVersionNew() {
  count_call("BASS_GetVersion");
  return 0x02030000;
}

DWORD WINAPI GetVersionOld() {
  count_call("BASS_GetVersion");
  return 0x01080000;
}

BOOL WINAPI ChannelStop(DWORD handle) {
  count_call("BASS_ChannelStop");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c) return fail_(BASS_ERROR_HANDLE, FALSE);
  if (c->music) c->music->stop();
  else c->stream->stop();
  // A stopped channel is no longer paused by the user; left set, the flag would make the next
  // Start pause it again.
  c->user_paused = false;
  return ok_(TRUE);
}

BOOL WINAPI ChannelPlay(DWORD handle, BOOL restart) {
  count_call("BASS_ChannelPlay");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c) return fail_(BASS_ERROR_HANDLE, FALSE);
  // Playing now would let one channel sound while Stop holds all the others silent.
  if (!bass().started) return fail_(BASS_ERROR_START, FALSE);
  c->user_paused = false;
  if (c->music) {
    c->music->play(restart != 0);
  } else {
    // The stream's play takes no restart argument, so the position is rewound first. With restart
    // at 0 the position isn't touched here.
    if (restart) c->stream->set_position(0);
    // Reads the flags at each start, so a loop flag given at creation or through ChannelSetFlags
    // takes effect here.
    c->stream->play((c->flags & BASS_SAMPLE_LOOP) != 0);
  }
  return ok_(TRUE);
}

BOOL WINAPI ChannelPause(DWORD handle) {
  count_call("BASS_ChannelPause");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c) return fail_(BASS_ERROR_HANDLE, FALSE);
  // Pausing a voice that isn't playing fails and leaves user_paused clear, so the flag isn't set
  // on a channel that has stopped.
  if (!playing_(*c)) return fail_(kErrorNoPlay, FALSE);
  c->user_paused = true;
  set_paused_(*c, true);
  return ok_(TRUE);
}

// Each argument has a value for no change: any negative freq, -1 for volume, -101 for pan. Other
// values are forced into range, so a volume of -5 becomes 0 and a pan of -150 becomes -100.
BOOL WINAPI ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
  count_call("BASS_ChannelSetAttributes");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c) return fail_(BASS_ERROR_HANDLE, FALSE);
  // 0 is passed on as it is, while 1 to 99 are raised to 100. Music has no rate to set, so freq is
  // ignored for it without an error.
  if (freq >= 0 && c->stream) c->stream->set_rate(freq == 0 ? 0 : static_cast<uint32_t>(std::max(100, freq)));
  if (volume != -1) c->volume = clamp100_(volume);
  // -101 lies just outside the pan range and so can't be mistaken for a real position.
  if (pan != -101) c->pan = std::max(-100, std::min(100, pan));
  apply_gain_(*c);
  return ok_(TRUE);
}

BOOL WINAPI ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan) {
  count_call("BASS_ChannelGetAttributes");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c) return fail_(BASS_ERROR_HANDLE, FALSE);
  // Music has no rate of its own here and reports the mixer's output rate. Any of the three
  // pointers may be null if the caller doesn't want that value.
  if (freq) *freq = c->stream ? c->stream->rate() : kOutputRate;
  if (volume) *volume = static_cast<DWORD>(c->volume);
  if (pan) *pan = c->pan;
  return ok_(TRUE);
}

// The position has two forms. For music the upper 32 bits must all be set and the low 16 bits name
// the order, so 0xFFFFFFFF00000003 jumps to order 3. For a stream it is a byte offset into the
// decoded data.
BOOL WINAPI ChannelSetPosition(DWORD handle, QWORD position) {
  count_call("BASS_ChannelSetPosition");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c) return fail_(BASS_ERROR_HANDLE, FALSE);
  if (c->music) {
    // A plain byte offset has other upper bits and is refused, so it can't be taken for an order
    // number.
    if ((position >> 32) != 0xFFFFFFFFu) return fail_(BASS_ERROR_POSITION, FALSE);
    const int order = static_cast<int>(position & 0xFFFF);
    if (order >= c->music->orders()) return fail_(BASS_ERROR_POSITION, FALSE);
    c->music->set_order(order);
    return ok_(TRUE);
  }
  const Pcm& pcm = *c->stream->pcm();
  // Offsets run from 0 to size - 1; the end itself is refused, and with empty data so is every
  // offset.
  if (position >= pcm.bytes.size()) return fail_(BASS_ERROR_POSITION, FALSE);
  // Turns bytes into whole frames, rounding down: with 4 bytes per frame, offset 4098 becomes
  // frame 1024.
  c->stream->set_position(static_cast<uint32_t>(position / pcm.block_align()));
  return ok_(TRUE);
}

QWORD WINAPI ChannelGetPosition(DWORD handle) {
  count_call("BASS_ChannelGetPosition");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c) return fail_(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
  // The order fills the low 16 bits and the row the bits above: order 3, row 16 gives 0x100003.
  // The upper-half mark that ChannelSetPosition expects isn't part of this value.
  if (c->music) return ok_(static_cast<QWORD>(c->music->order() | (c->music->row() << 16)));
  // The reverse of the frame conversion in ChannelSetPosition: frame 1024 at 4 bytes is offset
  // 4096. Widening before the multiplication keeps large offsets from wrapping.
  return ok_(static_cast<QWORD>(c->stream->position()) * c->stream->pcm()->block_align());
}

// A channel held only by the global Stop is not reported as paused, because user_paused records
// ChannelPause alone.
DWORD WINAPI ChannelIsActive(DWORD handle) {
  count_call("BASS_ChannelIsActive");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c) return fail_(BASS_ERROR_HANDLE, static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  if (!playing_(*c)) return ok_(static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  return ok_(static_cast<DWORD>(c->user_paused ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING));
}

BOOL WINAPI ChannelSetFlags(DWORD handle, DWORD flags) {
  count_call("BASS_ChannelSetFlags");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c) return fail_(BASS_ERROR_HANDLE, FALSE);
  // Replaces the whole set, so flags missing from the argument are lost. The loop bit is also
  // passed to the voice at once, without waiting for the next ChannelPlay.
  c->flags = flags;
  const bool loop = (flags & BASS_SAMPLE_LOOP) != 0;
  if (c->music) c->music->set_looping(loop);
  else c->stream->set_looping(loop);
  return ok_(TRUE);
}

// Serves both MusicLoad signatures. mem decides what file is: the address of the data, or a path
// whose contents are read whole.
HMUSIC music_load_(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags) {
  Guard g(bass().lock);
  if (!bass().initialised) return fail_(BASS_ERROR_INIT, 0u);
  if (!file) return fail_(BASS_ERROR_ILLPARAM, 0u);
  // Must live until the load below is done, as data points into it when reading from a path. It is
  // gone after return, so the voice must not keep that pointer.
  std::string bytes;
  const uint8_t* data;
  size_t size;
  if (mem) {
    // From memory the caller must say how long the data is.
    if (length == 0) return fail_(BASS_ERROR_ILLPARAM, 0u);
    data = static_cast<const uint8_t*>(file) + offset;
    size = length;
  } else {
    if (!read_whole_file(static_cast<const char*>(file), &bytes)) return fail_(BASS_ERROR_FILEOPEN, 0u);
    // Checked before the subtraction below, which would wrap to a huge unsigned size.
    if (offset > bytes.size()) return fail_(BASS_ERROR_ILLPARAM, 0u);
    data = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
    // A length of 0 means up to the end, and a longer one is cut: for a 1000-byte file at offset
    // 200, both 0 and 900 give 800.
    size = length ? std::min<size_t>(length, bytes.size() - offset) : bytes.size() - offset;
  }
  Channel c;
  c.music = ModuleVoice::load(data, size);
  if (!c.music) return fail_(BASS_ERROR_FILEFORM, 0u);
  return ok_(add_channel_(std::move(c), flags));
}

HMUSIC WINAPI MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD) {
  count_call("BASS_MusicLoad");
  return music_load_(mem, file, offset, length, flags);
}

// The older signature has a 32-bit offset and lacks the last argument, which MusicLoad accepts and
// ignores.
HMUSIC WINAPI MusicLoadOld(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) {
  count_call("BASS_MusicLoad");
  return music_load_(mem, file, offset, length, flags);
}

BOOL WINAPI MusicFree(HMUSIC music) {
  count_call("BASS_MusicFree");
  Guard g(bass().lock);
  Channel* c = channel_(music);
  // A stream's handle is refused like an unknown one, so this can't free the wrong kind of
  // channel.
  if (!c || !c->music) return fail_(BASS_ERROR_HANDLE, FALSE);
  bass().channels.erase(music);
  return ok_(TRUE);
}

DWORD WINAPI MusicGetAttribute(DWORD handle, DWORD attrib) {
  count_call("BASS_MusicGetAttribute");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c || !c->music) return fail_(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
  // Amplification is the only attribute kept; others report an error, with -1 as the answer
  // because 0 is a valid amplification.
  if (attrib != BASS_MUSIC_ATTRIB_AMPLIFY) return fail_(BASS_ERROR_ILLTYPE, static_cast<DWORD>(-1));
  return ok_(static_cast<DWORD>(c->amplify));
}

BOOL WINAPI MusicSetAttribute(DWORD handle, DWORD attrib, DWORD value) {
  count_call("BASS_MusicSetAttribute");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c || !c->music) return fail_(BASS_ERROR_HANDLE, FALSE);
  if (attrib != BASS_MUSIC_ATTRIB_AMPLIFY) return fail_(BASS_ERROR_ILLTYPE, FALSE);
  // Capped at 100, which is double the neutral gain; the minimum is taken before the cast so that
  // large unsigned values don't turn negative.
  c->amplify = static_cast<int>(std::min<DWORD>(value, 100));
  apply_gain_(*c);
  return ok_(TRUE);
}

// Decodes the whole file up front, so positions and lengths of the stream count decoded PCM bytes,
// not bytes of the file. The lock is held through reading and decoding, and other calls that need
// it wait meanwhile.
HSTREAM WINAPI StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
  count_call("BASS_StreamCreateFile");
  Guard g(bass().lock);
  if (!bass().initialised) return fail_(BASS_ERROR_INIT, 0u);
  if (!file) return fail_(BASS_ERROR_ILLPARAM, 0u);
  PcmPtr pcm;
  if (mem) {
    // Data in memory has no end to fall back on, so 0 can't mean the rest as it does for a file.
    if (length == 0) return fail_(BASS_ERROR_ILLPARAM, 0u);
    pcm = decode_any(static_cast<const uint8_t*>(file) + offset, static_cast<size_t>(length));
  } else {
    std::string bytes;
    if (!read_whole_file(static_cast<const char*>(file), &bytes)) return fail_(BASS_ERROR_FILEOPEN, 0u);
    if (offset > bytes.size()) return fail_(BASS_ERROR_ILLPARAM, 0u);
    const size_t size = length ? std::min<size_t>(length, bytes.size() - offset) : bytes.size() - offset;
    pcm = decode_any(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, size);
  }
  if (!pcm) return fail_(BASS_ERROR_FILEFORM, 0u);
  Channel c;
  // The voice takes over the decoded data, so the caller's buffer or the file's bytes aren't
  // needed for playback.
  c.stream = std::make_unique<PcmVoice>(std::move(pcm));
  return ok_(add_channel_(std::move(c), flags));
}

BOOL WINAPI StreamFree(HSTREAM stream) {
  count_call("BASS_StreamFree");
  Guard g(bass().lock);
  Channel* c = channel_(stream);
  if (!c || !c->stream) return fail_(BASS_ERROR_HANDLE, FALSE);
  bass().channels.erase(stream);
  return ok_(TRUE);
}

// The count also bounds ChannelSetPosition: with 12 orders, 0 to 11 are accepted.
DWORD WINAPI MusicGetOrders(HMUSIC music) {
  count_call("BASS_MusicGetOrders");
  Guard g(bass().lock);
  Channel* c = channel_(music);
  if (!c || !c->music) return fail_(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
  return ok_(static_cast<DWORD>(c->music->orders()));
}

DWORD WINAPI MusicGetOrderPosition(HMUSIC music) {
  count_call("BASS_MusicGetOrderPosition");
  Guard g(bass().lock);
  Channel* c = channel_(music);
  if (!c || !c->music) return fail_(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
  // Packed as in ChannelGetPosition, but in 32 bits: order 2, row 5 gives 327682.
  return ok_(static_cast<DWORD>(c->music->order() | (c->music->row() << 16)));
}

// Reading doesn't clear the code, as this goes through neither ok_ nor fail_; asking twice gives
// the same answer.
int WINAPI ErrorGetCode() {
  count_call("BASS_ErrorGetCode");
  Guard g(bass().lock);
  return bass().error;
}

// The unit depends on the channel: orders for music, decoded bytes for a stream. One second of
// 16-bit stereo at 44100 Hz is 176400.
QWORD WINAPI ChannelGetLength(DWORD handle) {
  count_call("BASS_ChannelGetLength");
  Guard g(bass().lock);
  Channel* c = channel_(handle);
  if (!c) return fail_(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
  if (c->music) return ok_(static_cast<QWORD>(c->music->orders()));
  return ok_(static_cast<QWORD>(c->stream->pcm()->bytes.size()));
}

// Exports nothing here uses: counted, answering 0 with BASS_ERROR_NOTAVAIL.
#define BASS_STUB(name, ret, ...)              \
  ret WINAPI name(__VA_ARGS__) {               \
    count_call("BASS_" #name);                 \
    Guard g(bass().lock);                      \
    return fail_(BASS_ERROR_NOTAVAIL, ret{}); \
  }
// The parameter lists matter although no argument is read, because the caller passes its arguments
// by them. No stub checks Init or its handle, so the error is the same for valid and unknown ones.
BASS_STUB(GetInfo, BOOL, void*)
BASS_STUB(ChannelSlideAttributes, BOOL, DWORD, int, int, int, DWORD)
BASS_STUB(ChannelIsSliding, DWORD, DWORD)
BASS_STUB(ChannelGetLevel, DWORD, DWORD)
BASS_STUB(ChannelSetSync, HSYNC, DWORD, DWORD, QWORD, void*, void*)
BASS_STUB(ChannelRemoveSync, BOOL, DWORD, HSYNC)
BASS_STUB(ChannelGetData, DWORD, DWORD, void*, DWORD)
BASS_STUB(FXSetParameters, BOOL, HFX, void*)
BASS_STUB(FXGetParameters, BOOL, HFX, void*)
BASS_STUB(ChannelSetFX, HFX, DWORD, DWORD, int)
BASS_STUB(ChannelRemoveFX, BOOL, DWORD, HFX)
BASS_STUB(SampleLoad, HSAMPLE, BOOL, const void*, QWORD, DWORD, DWORD, DWORD)
BASS_STUB(SampleFree, BOOL, HSAMPLE)
BASS_STUB(SampleSetInfo, BOOL, HSAMPLE, void*)
BASS_STUB(SampleGetInfo, BOOL, HSAMPLE, void*)
BASS_STUB(SampleGetChannel, HCHANNEL, HSAMPLE, BOOL)
BASS_STUB(SampleStop, BOOL, HSAMPLE)
BASS_STUB(PluginLoad, HPLUGIN, const char*, DWORD)
BASS_STUB(ChannelPreBuf, BOOL, DWORD, DWORD)
#undef BASS_STUB

}  // namespace

// Builds the table of names and functions for one of two interface generations. Where a signature
// or answer differs between them, newer picks the variant, while the exported name stays the same.
// Both tables work on the same channels and volumes.
std::vector<ModuleExport> bass_exports(bool newer) {
  std::vector<ModuleExport> e = {
      newer ? module_export("BASS_Init", &Init) : module_export("BASS_Init", &InitOld),
      module_export("BASS_Free", &Free),
      module_export("BASS_Stop", &Stop),
      module_export("BASS_Start", &Start),
      module_export("BASS_SetGlobalVolumes", &SetGlobalVolumes),
      module_export("BASS_SetVolume", &SetVolume),
      module_export("BASS_GetVolume", &GetVolume),
      module_export("BASS_GetInfo", &GetInfo),
      newer ? module_export("BASS_GetVersion", &GetVersionNew) : module_export("BASS_GetVersion", &GetVersionOld),
      module_export("BASS_ChannelStop", &ChannelStop),
      module_export("BASS_ChannelPlay", &ChannelPlay),
      module_export("BASS_ChannelPause", &ChannelPause),
      module_export("BASS_ChannelSetAttributes", &ChannelSetAttributes),
      module_export("BASS_ChannelGetAttributes", &ChannelGetAttributes),
      module_export("BASS_ChannelSetPosition", &ChannelSetPosition),
      module_export("BASS_ChannelGetPosition", &ChannelGetPosition),
      module_export("BASS_ChannelIsActive", &ChannelIsActive),
      module_export("BASS_ChannelSetFlags", &ChannelSetFlags),
      module_export("BASS_ChannelSlideAttributes", &ChannelSlideAttributes),
      module_export("BASS_ChannelIsSliding", &ChannelIsSliding),
      module_export("BASS_ChannelGetLevel", &ChannelGetLevel),
      module_export("BASS_ChannelSetSync", &ChannelSetSync),
      module_export("BASS_ChannelRemoveSync", &ChannelRemoveSync),
      module_export("BASS_ChannelGetData", &ChannelGetData),
      module_export("BASS_FXSetParameters", &FXSetParameters),
      module_export("BASS_FXGetParameters", &FXGetParameters),
      module_export("BASS_ChannelSetFX", &ChannelSetFX),
      module_export("BASS_ChannelRemoveFX", &ChannelRemoveFX),
      newer ? module_export("BASS_MusicLoad", &MusicLoad) : module_export("BASS_MusicLoad", &MusicLoadOld),
      module_export("BASS_MusicFree", &MusicFree),
      module_export("BASS_MusicGetAttribute", &MusicGetAttribute),
      module_export("BASS_MusicSetAttribute", &MusicSetAttribute),
      module_export("BASS_StreamCreateFile", &StreamCreateFile),
      module_export("BASS_StreamFree", &StreamFree),
      module_export("BASS_MusicGetOrders", &MusicGetOrders),
      module_export("BASS_MusicGetOrderPosition", &MusicGetOrderPosition),
      module_export("BASS_SampleLoad", &SampleLoad),
      module_export("BASS_SampleFree", &SampleFree),
      module_export("BASS_SampleSetInfo", &SampleSetInfo),
      module_export("BASS_SampleGetInfo", &SampleGetInfo),
      module_export("BASS_SampleGetChannel", &SampleGetChannel),
      module_export("BASS_SampleStop", &SampleStop),
      module_export("BASS_ErrorGetCode", &ErrorGetCode),
  };
  // These five names exist in the newer table only.
  if (newer) {
    e.push_back(module_export("BASS_SetConfig", &SetConfig));
    e.push_back(module_export("BASS_GetConfig", &GetConfig));
    e.push_back(module_export("BASS_PluginLoad", &PluginLoad));
    e.push_back(module_export("BASS_ChannelGetLength", &ChannelGetLength));
    e.push_back(module_export("BASS_ChannelPreBuf", &ChannelPreBuf));
  }
  return e;
}

// Goes further than Free: it works without Init, reports no result, and also puts the volumes, the
// buffer length and the error code back to their defaults. The handle counter runs on, so old
// handles stay unknown.
void bass_reset() {
  Guard g(bass().lock);
  Bass& b = bass();
  b.channels.clear();
  b.initialised = false;
  b.started = true;
  b.music_volume = b.sample_volume = b.stream_volume = b.output_volume = 100;
  b.buffer_ms = 500;
  b.error = BASS_OK;
}

}  // namespace audio
}  // namespace platform
