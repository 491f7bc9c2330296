// FMOD over the software mixer: samples are decoded whole into lockable PCM blocks (WAVE, Ogg
// and MPEG audio), channels are PCM voices over them, songs are tracker music through
// libopenmpt. Files are found through the path rule.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "fmod/fmod.h"
#include "platform/audio/calls.h"
#include "platform/audio/decode.h"
#include "platform/audio/module_voice.h"
#include "platform/audio/modules.h"
#include "platform/audio/pcm_voice.h"

// A sample handle: decoded audio plus the defaults PlaySound hands to a channel. Volume, pan and
// loop range are copied at that moment, so changing them here later does not reach a channel that
// already plays.
struct FSOUND_SAMPLE {
  platform::audio::PcmPtr pcm;
  unsigned int mode = 0;
  int freq = 44100, volume = 255, pan = 128, priority = 255;
  uint32_t loop_start = 0, loop_end = 0;  // end exclusive; 0 = the whole sample
};

// A stream handle whose audio is held decoded in full, like a sample's. channel keeps the result
// of the last StreamPlay: -1 before the first one or after a failed one.
struct FSOUND_STREAM {
  platform::audio::PcmPtr pcm;
  int channel = -1;
};

// LoadSong fills voice before the handle enters the songs set, so code that finds a song in the
// set uses voice without a null check. master runs from 0 to 256, with 256 as full volume.
struct FMUSIC_MODULE {
  std::unique_ptr<platform::audio::ModuleVoice> voice;
  int master = 256;
};

namespace platform {
namespace audio {

namespace {

// A map entry can outlive its voice: stop_source_ drops the voice and leaves the rest. source is
// compared by address and not dereferenced, so it may be stale while voice is null.
struct FChannel {
  std::unique_ptr<PcmVoice> voice;
  const void* source = nullptr;  // the sample or stream it plays
  int volume = 255;
  int pan = 128;
};

// State shared by the exports, guarded by lock. The three sets own their raw pointers and also
// serve as the validity check for handles passed in by callers.
struct Fmod {
  std::recursive_mutex lock;
  bool initialised = false;
  int max_channels = 32;
  int buffer_ms = 200;
  std::map<int, FChannel> channels;
  std::set<FSOUND_SAMPLE*> samples;
  std::set<FSOUND_STREAM*> streams;
  std::set<FMUSIC_MODULE*> songs;
};

// Allocated once and not destroyed, so the lock and the containers still work for calls that
// arrive while statics are being torn down.
Fmod& fmod() {
  static Fmod* f = new Fmod;
  return *f;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// Null both for an index never played on and for one whose voice was dropped, so callers can use
// the voice of a non-null result directly. The caller holds the lock.
FChannel* channel_(int index) {
  auto it = fmod().channels.find(index);
  return it == fmod().channels.end() || !it->second.voice ? nullptr : &it->second;
}

// Pan lowers the far side and leaves the near side at full level, so the centre, 128, plays both
// sides at full. With volume 255, pan 64 gives left 1.0 and right 64/128 = 0.5, while pan 255
// gives left 0 and right 1.0.
void apply_gain_(FChannel& c) {
  const float g = std::max(0, std::min(255, c.volume)) / 255.0f;
  const int pan = std::max(0, std::min(255, c.pan));
  const float left = pan <= 128 ? 1.0f : (255 - pan) / 127.0f;
  const float right = pan >= 128 ? 1.0f : pan / 128.0f;
  c.voice->set_gains(g * left, g * right);
}

// Builds the mode word a sample reports: loop bits come from the request, format bits from the
// actual PCM. A request without loop bits for 16-bit stereo data yields FSOUND_LOOP_OFF,
// FSOUND_16BITS, FSOUND_SIGNED and FSOUND_STEREO, even if the caller asked for 8-bit.
unsigned int mode_of_(const Pcm& pcm, unsigned int asked) {
  unsigned int loop = asked & (FSOUND_LOOP_OFF | FSOUND_LOOP_NORMAL | FSOUND_LOOP_BIDI);
  if (!loop) loop = FSOUND_LOOP_OFF;
  return loop | (pcm.bits == 8 ? FSOUND_8BITS | FSOUND_UNSIGNED : FSOUND_16BITS | FSOUND_SIGNED) |
         (pcm.channels == 1 ? FSOUND_MONO : FSOUND_STEREO);
}

bool loops_(unsigned int mode) { return (mode & (FSOUND_LOOP_NORMAL | FSOUND_LOOP_BIDI)) != 0; }

// With FSOUND_LOADMEMORY, name is not a string but the address of memlength bytes of file data;
// otherwise it is a path and memlength is ignored. Null means a missing name, an empty block, an
// unreadable file or undecodable data.
PcmPtr load_pcm_(const char* name, unsigned int mode, int memlength) {
  if (!name) return nullptr;
  if (mode & FSOUND_LOADMEMORY) {
    if (memlength <= 0) return nullptr;
    return decode_any(reinterpret_cast<const uint8_t*>(name), static_cast<size_t>(memlength));
  }
  std::string bytes;
  if (!read_whole_file(name, &bytes)) return nullptr;
  return decode_any(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The channel a play request lands on: the lowest idle one for FSOUND_FREE.
int pick_channel_(int asked) {
  Fmod& f = fmod();
  // An explicit channel is granted even while it sounds; start_ then replaces its voice. A
  // negative value other than FSOUND_FREE is refused.
  if (asked >= 0) return asked;
  if (asked != FSOUND_FREE) return -1;
  for (int i = 0; i < f.max_channels; ++i) {
    FChannel* c = channel_(i);
    if (!c || !c->voice->playing()) return i;
  }
  // No idle channel: the request fails, and no playing sound is cut off to make room, whatever its
  // priority.
  return -1;
}

// Common path of PlaySound and StreamPlay: picks a channel, gives it a new voice over the shared
// PCM and returns the channel's index, or -1. The caller holds the lock and has checked the
// handle. A loop range of 0, 0 means the whole sample.
int start_(int asked, const PcmPtr& pcm, const void* source, int freq, int volume, int pan, bool loop,
           uint32_t loop_start, uint32_t loop_end) {
  const int index = pick_channel_(asked);
  if (index < 0) return -1;
  // operator[] creates the entry on a channel's first use, so the map holds just the channels that
  // have been played on.
  FChannel& c = fmod().channels[index];
  c.voice = std::make_unique<PcmVoice>(pcm);
  c.source = source;
  c.volume = volume;
  c.pan = pan;
  // Rate, loop range and gains are set before play() so that the sound starts with its final
  // settings. Rates below 100 are raised to 100.
  c.voice->set_rate(static_cast<uint32_t>(std::max(100, freq)));
  c.voice->set_loop(loop_start, loop_end);
  apply_gain_(c);
  c.voice->play(loop);
  return index;
}

// Has to run before a sample or stream is deleted: a later allocation could reuse the address, and
// a channel still naming it would be taken for the new handle's.
void stop_source_(const void* source) {
  for (auto& kv : fmod().channels)
    if (kv.second.voice && kv.second.source == source) kv.second.voice.reset();
}

// The shared steps of the per-channel and per-song exports: counted, locked, and 0 for an
// unknown channel or song.
template <class F>
signed char on_channel_(const char* name, int channel, F&& f) {
  count_call(name);
  Guard g(fmod().lock);
  FChannel* c = channel_(channel);
  if (!c) return 0;
  // The callback runs with the lock held and a non-null voice, so it needs no checks of its own.
  return f(*c);
}

template <class F>
signed char on_song_(const char* name, FMUSIC_MODULE* m, F&& f) {
  count_call(name);
  Guard g(fmod().lock);
  // Membership is tested before the pointer is dereferenced, so a stale or foreign handle gives 0
  // instead of a bad memory access.
  if (!m || !fmod().songs.count(m)) return 0;
  return f(*m);
}

// Accepted only before Init or after Close, and only for a positive length.
signed char WINAPI SetBufferSize(int ms) {
  count_call("_FSOUND_SetBufferSize@4");
  Guard g(fmod().lock);
  if (fmod().initialised || ms <= 0) return 0;
  fmod().buffer_ms = ms;
  return 1;
}

signed char WINAPI SetHWND(void*) {
  count_call("_FSOUND_SetHWND@4");
  return 1;
}

// The rate is only checked against 4000 to 65535 and not stored; mixing stays at the mixer's own
// output rate. A second Init without Close succeeds, replaces the channel limit and leaves running
// channels alone.
signed char WINAPI Init(int mix_rate, int max_channels, unsigned int) {
  count_call("_FSOUND_Init@12");
  Guard g(fmod().lock);
  if (mix_rate < 4000 || mix_rate > 65535 || max_channels < 0) return 0;
  fmod().initialised = true;
  // A request for 0 channels still gets one, so that FSOUND_FREE has a channel to search.
  fmod().max_channels = std::max(1, max_channels);
  // The first sync creates the audio output, so the device opens here and not at the first sound.
  Mixer::get().sync();
  return 1;
}

void WINAPI Close() {
  count_call("_FSOUND_Close@0");
  Guard g(fmod().lock);
  // Channels and songs go quiet; samples, streams and songs stay valid for late callers.
  fmod().channels.clear();
  // Songs are stopped rather than deleted, so after another Init the same handle can be played
  // again.
  for (FMUSIC_MODULE* m : fmod().songs) m->voice->stop();
  fmod().initialised = false;
}

// The first argument is ignored, so each successful load makes a new handle. The caller gives it
// back through SampleFree; otherwise it lives until fmod_reset.
FSOUND_SAMPLE* WINAPI SampleLoad(int, const char* name, unsigned int mode, int memlength) {
  count_call("_FSOUND_Sample_Load@16");
  Guard g(fmod().lock);
  if (!fmod().initialised) return nullptr;
  PcmPtr pcm = load_pcm_(name, mode, memlength);
  if (!pcm) return nullptr;
  auto* s = new FSOUND_SAMPLE;
  // Mode and rate are read from the PCM first, because the move below leaves the local pointer
  // empty.
  s->mode = mode_of_(*pcm, mode);
  s->freq = static_cast<int>(pcm->rate);
  s->pcm = std::move(pcm);
  fmod().samples.insert(s);
  return s;
}

// Makes a silent sample for the caller to fill through SampleLock. Without FSOUND_8BITS it is
// 16-bit, and without FSOUND_STEREO it is mono.
FSOUND_SAMPLE* WINAPI SampleAlloc(int, int length, unsigned int mode, int freq, int volume, int pan, int priority) {
  count_call("_FSOUND_Sample_Alloc@28");
  Guard g(fmod().lock);
  if (!fmod().initialised || length <= 0 || freq < 100) return nullptr;
  auto pcm = std::make_shared<Pcm>();
  pcm->bits = (mode & FSOUND_8BITS) ? 8 : 16;
  pcm->channels = (mode & FSOUND_STEREO) ? 2 : 1;
  pcm->rate = static_cast<uint32_t>(freq);
  // length counts frames, not bytes: 1000 frames of 16-bit stereo take 1000 * 4 = 4000 bytes.
  // Unsigned 8-bit audio is silent at 0x80, signed 16-bit at 0.
  pcm->bytes.assign(static_cast<size_t>(length) * pcm->block_align(), pcm->bits == 8 ? 0x80 : 0);
  auto* s = new FSOUND_SAMPLE;
  s->mode = mode_of_(*pcm, mode);
  s->freq = freq;
  s->volume = volume;
  s->pan = pan;
  s->priority = priority;
  s->pcm = std::move(pcm);
  fmod().samples.insert(s);
  return s;
}

// Looks the pointer up without dereferencing it, so null and already freed handles are rejected.
// The caller holds the lock.
bool known_(FSOUND_SAMPLE* s) { return s && fmod().samples.count(s); }

void WINAPI SampleFree(FSOUND_SAMPLE* s) {
  count_call("_FSOUND_Sample_Free@4");
  Guard g(fmod().lock);
  if (!known_(s)) return;
  // Voices go first, so no channel is left naming the handle once it is deleted.
  stop_source_(s);
  fmod().samples.erase(s);
  delete s;
}

// Hands out a pointer straight into the sample's PCM, with offset and length in bytes. The block
// is contiguous, so the second part is reported as empty. The pointer must not be used after
// SampleFree.
signed char WINAPI SampleLock(FSOUND_SAMPLE* s, int offset, int length, void** ptr1, void** ptr2, unsigned int* len1,
                              unsigned int* len2) {
  count_call("_FSOUND_Sample_Lock@28");
  Guard g(fmod().lock);
  if (!known_(s) || !ptr1 || !len1 || offset < 0 || length <= 0) return 0;
  const size_t size = s->pcm->bytes.size();
  // The sum is formed in size_t, where two non-negative ints cannot overflow. In a 4000-byte
  // sample, offset 3000 with length 1000 just fits and offset 3001 is refused.
  if (static_cast<size_t>(offset) + static_cast<size_t>(length) > size) return 0;
  *ptr1 = s->pcm->bytes.data() + offset;
  *len1 = static_cast<unsigned int>(length);
  if (ptr2) *ptr2 = nullptr;
  if (len2) *len2 = 0;
  return 1;
}

// There is nothing to copy back, since the caller wrote into the PCM itself; the result only tells
// whether the handle is known.
signed char WINAPI SampleUnlock(FSOUND_SAMPLE* s, void*, void*, unsigned int, unsigned int) {
  count_call("_FSOUND_Sample_Unlock@20");
  Guard g(fmod().lock);
  return known_(s) ? 1 : 0;
}

// Both points are frame numbers and the end is inclusive here. The new range applies from the next
// PlaySound on.
signed char WINAPI SampleSetLoopPoints(FSOUND_SAMPLE* s, int loop_start, int loop_end) {
  count_call("_FSOUND_Sample_SetLoopPoints@12");
  Guard g(fmod().lock);
  if (!known_(s) || loop_start < 0 || loop_end < loop_start || static_cast<uint32_t>(loop_end) >= s->pcm->frames())
    return 0;
  s->loop_start = static_cast<uint32_t>(loop_start);
  // Turns the inclusive end into an exclusive one: for a 1000-frame sample, points 0 and 999 are
  // stored as 0 and 1000, while an end of 1000 was refused above.
  s->loop_end = static_cast<uint32_t>(loop_end) + 1;
  return 1;
}

// The length is in frames, so stereo and mono samples of equal duration and rate report the same
// number. An unknown handle gives 0.
unsigned int WINAPI SampleGetLength(FSOUND_SAMPLE* s) {
  count_call("_FSOUND_Sample_GetLength@4");
  Guard g(fmod().lock);
  return known_(s) ? s->pcm->frames() : 0;
}

// Each output pointer may be null, and that value is then skipped.
signed char WINAPI SampleGetDefaults(FSOUND_SAMPLE* s, int* freq, int* volume, int* pan, int* priority) {
  count_call("_FSOUND_Sample_GetDefaults@20");
  Guard g(fmod().lock);
  if (!known_(s)) return 0;
  if (freq) *freq = s->freq;
  if (volume) *volume = s->volume;
  if (pan) *pan = s->pan;
  if (priority) *priority = s->priority;
  return 1;
}

unsigned int WINAPI SampleGetMode(FSOUND_SAMPLE* s) {
  count_call("_FSOUND_Sample_GetMode@4");
  Guard g(fmod().lock);
  return known_(s) ? s->mode : 0;
}

// Returns the channel used, which callers need for the per-channel calls, or -1 when
// uninitialised, given an unknown sample or out of channels.
int WINAPI PlaySound(int channel, FSOUND_SAMPLE* s) {
  count_call("_FSOUND_PlaySound@8");
  Guard g(fmod().lock);
  if (!fmod().initialised || !known_(s)) return -1;
  return start_(channel, s->pcm, s, s->freq, s->volume, s->pan, loops_(s->mode), s->loop_start, s->loop_end);
}

signed char WINAPI StopSound(int channel) {
  // FSOUND_ALL is not a channel index, so it is handled before the lookup. It returns 1 even when
  // nothing was playing.
  if (channel == FSOUND_ALL) {
    count_call("_FSOUND_StopSound@4");
    Guard g(fmod().lock);
    for (auto& kv : fmod().channels)
      if (kv.second.voice) kv.second.voice->stop();
    return 1;
  }
  return on_channel_("_FSOUND_StopSound@4", channel, [](FChannel& c) -> signed char {
    c.voice->stop();
    return 1;
  });
}

// Out-of-range volumes are clamped, so 300 becomes 255 and -5 becomes 0. The stored pan is applied
// again with the new volume, and the sample's default stays as it was.
signed char WINAPI SetVolume(int channel, int volume) {
  return on_channel_("_FSOUND_SetVolume@8", channel, [&](FChannel& c) -> signed char {
    c.volume = std::max(0, std::min(255, volume));
    apply_gain_(c);
    return 1;
  });
}

signed char WINAPI SetPaused(int channel, signed char paused) {
  return on_channel_("_FSOUND_SetPaused@8", channel, [&](FChannel& c) -> signed char {
    c.voice->set_paused(paused != 0);
    return 1;
  });
}

// Changes this channel alone; the sample's mode still decides how its next PlaySound starts.
signed char WINAPI SetLoopMode(int channel, unsigned int loop_mode) {
  return on_channel_("_FSOUND_SetLoopMode@8", channel, [&](FChannel& c) -> signed char {
    c.voice->set_looping(loops_(loop_mode));
    return 1;
  });
}

signed char WINAPI IsPlaying(int channel) {
  return on_channel_("_FSOUND_IsPlaying@4", channel,
                     [](FChannel& c) -> signed char { return c.voice->playing() ? 1 : 0; });
}

// Of the mode bits only FSOUND_LOADMEMORY matters here, through load_pcm_. The file is read and
// decoded before the call returns, so a long one costs time and memory at this point.
FSOUND_STREAM* WINAPI StreamOpenFile(const char* name, unsigned int mode, int memlength) {
  count_call("_FSOUND_Stream_OpenFile@12");
  Guard g(fmod().lock);
  if (!fmod().initialised) return nullptr;
  PcmPtr pcm = load_pcm_(name, mode, memlength);
  if (!pcm) return nullptr;
  auto* s = new FSOUND_STREAM;
  s->pcm = std::move(pcm);
  fmod().streams.insert(s);
  return s;
}

// Same order as SampleFree: silence the channels, forget the handle, then delete it.
signed char WINAPI StreamClose(FSOUND_STREAM* s) {
  count_call("_FSOUND_Stream_Close@4");
  Guard g(fmod().lock);
  if (!s || !fmod().streams.count(s)) return 0;
  stop_source_(s);
  fmod().streams.erase(s);
  delete s;
  return 1;
}

int WINAPI StreamPlay(int channel, FSOUND_STREAM* s) {
  count_call("_FSOUND_Stream_Play@8");
  Guard g(fmod().lock);
  if (!fmod().initialised || !s || !fmod().streams.count(s)) return -1;
  // Streams start at their own rate, full volume and centre pan, unlooped over their whole length.
  s->channel = start_(channel, s->pcm, s, static_cast<int>(s->pcm->rate), 255, 128, false, 0, 0);
  return s->channel;
}

FMUSIC_MODULE* WINAPI LoadSong(const char* name) {
  count_call("_FMUSIC_LoadSong@4");
  Guard g(fmod().lock);
  if (!fmod().initialised || !name) return nullptr;
  std::string bytes;
  if (!read_whole_file(name, &bytes)) return nullptr;
  auto voice = ModuleVoice::load(bytes.data(), bytes.size());
  if (!voice) return nullptr;
  auto* m = new FMUSIC_MODULE;
  m->voice = std::move(voice);
  // Songs loop from the start, so unless SetLooping turns that off a song does not report its end
  // through SongIsPlaying.
  m->voice->set_looping(true);
  fmod().songs.insert(m);
  return m;
}

signed char WINAPI PlaySong(FMUSIC_MODULE* m) {
  return on_song_("_FMUSIC_PlaySong@4", m, [](FMUSIC_MODULE& song) -> signed char {
    if (!fmod().initialised) return 0;
    // Restarts from the first order, so an order chosen with SetOrder before this call is lost;
    // SetOrder has to follow PlaySong.
    song.voice->play(true);
    return 1;
  });
}

signed char WINAPI StopSong(FMUSIC_MODULE* m) {
  return on_song_("_FMUSIC_StopSong@4", m, [](FMUSIC_MODULE& song) -> signed char {
    song.voice->stop();
    return 1;
  });
}

signed char WINAPI SetLooping(FMUSIC_MODULE* m, signed char looping) {
  return on_song_("_FMUSIC_SetLooping@8", m, [&](FMUSIC_MODULE& song) -> signed char {
    song.voice->set_looping(looping == FSOUND_LOOP_NORMAL);
    return 1;
  });
}

signed char WINAPI SetOrder(FMUSIC_MODULE* m, int order) {
  return on_song_("_FMUSIC_SetOrder@8", m, [&](FMUSIC_MODULE& song) -> signed char {
    // Valid orders run from 0 to orders() - 1; others are refused and the position stays put.
    if (order < 0 || order >= song.voice->orders()) return 0;
    song.voice->set_order(order);
    return 1;
  });
}

signed char WINAPI SetSongPaused(FMUSIC_MODULE* m, signed char paused) {
  return on_song_("_FMUSIC_SetPaused@8", m, [&](FMUSIC_MODULE& song) -> signed char {
    song.voice->set_paused(paused != 0);
    return 1;
  });
}

// Unlike SetVolume, this refuses values out of range instead of clamping them. The scale ends at
// 256, so 128 gives a gain of exactly 0.5.
signed char WINAPI SetMasterVolume(FMUSIC_MODULE* m, int volume) {
  return on_song_("_FMUSIC_SetMasterVolume@8", m, [&](FMUSIC_MODULE& song) -> signed char {
    if (volume < 0 || volume > 256) return 0;
    song.master = volume;
    song.voice->set_gain(volume / 256.0f);
    return 1;
  });
}

// A paused song still counts as playing; one that was stopped or ran to its end does not.
signed char WINAPI SongIsPlaying(FMUSIC_MODULE* m) {
  return on_song_("_FMUSIC_IsPlaying@4", m,
                  [](FMUSIC_MODULE& song) -> signed char { return song.voice->playing() ? 1 : 0; });
}

}  // namespace

// The names carry 32-bit stdcall decoration, where the number after @ is the argument size in
// bytes: seven 4-byte arguments make @28. A changed signature therefore needs a changed name, here
// and in its count_call.
std::vector<ModuleExport> fmod_exports() {
  return {
      module_export("_FSOUND_SetBufferSize@4", &SetBufferSize),
      module_export("_FSOUND_SetHWND@4", &SetHWND),
      module_export("_FSOUND_Init@12", &Init),
      module_export("_FSOUND_Close@0", &Close),
      module_export("_FSOUND_Sample_Load@16", &SampleLoad),
      module_export("_FSOUND_Sample_Alloc@28", &SampleAlloc),
      module_export("_FSOUND_Sample_Free@4", &SampleFree),
      module_export("_FSOUND_Sample_Lock@28", &SampleLock),
      module_export("_FSOUND_Sample_Unlock@20", &SampleUnlock),
      module_export("_FSOUND_Sample_SetLoopPoints@12", &SampleSetLoopPoints),
      module_export("_FSOUND_Sample_GetLength@4", &SampleGetLength),
      module_export("_FSOUND_Sample_GetDefaults@20", &SampleGetDefaults),
      module_export("_FSOUND_Sample_GetMode@4", &SampleGetMode),
      module_export("_FSOUND_PlaySound@8", &PlaySound),
      module_export("_FSOUND_StopSound@4", &StopSound),
      module_export("_FSOUND_SetVolume@8", &SetVolume),
      module_export("_FSOUND_SetPaused@8", &SetPaused),
      module_export("_FSOUND_SetLoopMode@8", &SetLoopMode),
      module_export("_FSOUND_IsPlaying@4", &IsPlaying),
      module_export("_FSOUND_Stream_OpenFile@12", &StreamOpenFile),
      module_export("_FSOUND_Stream_Close@4", &StreamClose),
      module_export("_FSOUND_Stream_Play@8", &StreamPlay),
      module_export("_FMUSIC_LoadSong@4", &LoadSong),
      module_export("_FMUSIC_PlaySong@4", &PlaySong),
      module_export("_FMUSIC_StopSong@4", &StopSong),
      module_export("_FMUSIC_SetLooping@8", &SetLooping),
      module_export("_FMUSIC_SetOrder@8", &SetOrder),
      module_export("_FMUSIC_SetPaused@8", &SetSongPaused),
      module_export("_FMUSIC_SetMasterVolume@8", &SetMasterVolume),
      module_export("_FMUSIC_IsPlaying@4", &SongIsPlaying),
  };
}

// Unlike Close, this deletes the samples, streams and songs too, so handles from before become
// invalid. Channels go first, and the sets are emptied after the deletes so that no dangling
// pointer passes a later lookup.
void fmod_reset() {
  Guard g(fmod().lock);
  Fmod& f = fmod();
  f.channels.clear();
  for (FSOUND_SAMPLE* s : f.samples) delete s;
  for (FSOUND_STREAM* s : f.streams) delete s;
  for (FMUSIC_MODULE* m : f.songs) delete m;
  f.samples.clear();
  f.streams.clear();
  f.songs.clear();
  f.initialised = false;
  f.max_channels = 32;
  f.buffer_ms = 200;
}

}  // namespace audio
}  // namespace platform
