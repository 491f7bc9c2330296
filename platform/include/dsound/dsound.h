/*
 * Gives the types, codes and interfaces for playing sound through DirectSound. The create function
 * yields an IDirectSound, which needs SetCooperativeLevel before buffers are played.
 * CreateSoundBuffer then takes a description pointing to a wave format. Sample data goes in
 * between Lock and Unlock, after which Play, Stop and the setters control the buffer.
 */
#pragma once
// DirectSound as the sound manager uses it: the device, static secondary buffers and the primary
// buffer, with the true numeric values. DirectSoundCreate is reached through "dsound.dll".
#include "win32/base.h"
#include "win32/unknown.h"

#pragma pack(push, 1)
// 18 bytes, as the callers copy it.
typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  // Sample rate times nBlockAlign: 44100 Hz in 16-bit stereo gives 44100 * 4 = 176400.
  DWORD nAvgBytesPerSec;
  // Bytes in one frame over all channels: 2 channels * 16 bits / 8 = 4. Offsets and sizes in a
  // buffer should be multiples of it.
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX, *LPWAVEFORMATEX;
#pragma pack(pop)
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;
// Without the packing the DWORD members would round the size up to 20, and an 18-byte copy would
// no longer match.
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");

#define WAVE_FORMAT_PCM 1

// dwSize is 20 on the 32-bit original; it is accepted unchecked.
typedef struct _DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  // Zero for the primary buffer, whose size the device decides; secondary buffers need DSBSIZE_MIN
  // to DSBSIZE_MAX.
  DWORD dwBufferBytes;
  DWORD dwReserved;
  // Null for the primary buffer, which gets its format through SetFormat instead.
  LPWAVEFORMATEX lpwfxFormat;
} DSBUFFERDESC, *LPDSBUFFERDESC;
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;

#define DS_OK static_cast<HRESULT>(0)
// The cast turns the unsigned constant into a negative HRESULT, which is what FAILED tests for.
#define DSERR_ALLOCATED static_cast<HRESULT>(0x8878000Au)
#define DSERR_CONTROLUNAVAIL static_cast<HRESULT>(0x8878001Eu)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL static_cast<HRESULT>(0x88780032u)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED static_cast<HRESULT>(0x88780046u)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT static_cast<HRESULT>(0x88780064u)
#define DSERR_NODRIVER static_cast<HRESULT>(0x88780078u)
#define DSERR_BUFFERLOST static_cast<HRESULT>(0x88780096u)
#define DSERR_UNINITIALIZED static_cast<HRESULT>(0x887800AAu)

#define DSSCL_NORMAL 0x00000001
#define DSSCL_PRIORITY 0x00000002
#define DSSCL_EXCLUSIVE 0x00000003
#define DSSCL_WRITEPRIMARY 0x00000004

#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
// The three control flags must be requested at creation; a setter without its flag fails with
// DSERR_CONTROLUNAVAIL.
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_GLOBALFOCUS 0x00008000

#define DSBPLAY_LOOPING 0x00000001
#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
// Reported together with DSBSTATUS_PLAYING, so a looping buffer reads 5; test bits rather than
// compare.
#define DSBSTATUS_LOOPING 0x00000004
#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

// Hundredths of a decibel of attenuation: -600 is -6 dB, about half the amplitude, and -10000 is
// silence.
#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
#define DSBFREQUENCY_ORIGINAL 0
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 200000
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

struct IDirectSoundBuffer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play_cursor, LPDWORD write_cursor) = 0;
  // Writes up to `size` bytes of the 18-byte format, field by field.
  virtual HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVolume(LONG* volume) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPan(LONG* pan) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD frequency) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) = 0;
  // A range past the end wraps into a second part: 300 bytes at offset 900 of a 1000-byte buffer
  // give 100 at `ptr1` and 200 at `ptr2`. Without a wrap `ptr2` is null.
  virtual HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2,
                                         LPDWORD bytes2, DWORD flags) = 0;
  // Starts at the current position, so replaying from the top needs SetCurrentPosition(0) first.
  virtual HRESULT STDMETHODCALLTYPE Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) = 0;
  // Meant for the primary buffer, and needs at least DSSCL_PRIORITY.
  virtual HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX format) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPan(LONG pan) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) = 0;

 protected:
  ~IDirectSoundBuffer() = default;
};
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

struct IDirectSound : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                                                      IUnknown* outer) = 0;
  // The duplicate shares the original's sample memory but has its own position, volume and pan, so
  // one sound can overlap itself. Writing to either changes both.
  virtual HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original,
                                                         LPDIRECTSOUNDBUFFER* duplicate) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD level) = 0;

 protected:
  ~IDirectSound() = default;
};
typedef IDirectSound* LPDIRECTSOUND;
typedef const GUID* LPCGUID;

// The export of "dsound.dll"; callers find it with GetProcAddress(..., "DirectSoundCreate").
typedef HRESULT(WINAPI* LPDIRECTSOUNDCREATE)(LPCGUID device, LPDIRECTSOUND* ds, IUnknown* outer);
