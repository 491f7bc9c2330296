// The multimedia mixer: one mixer (device 0) with one destination, the speakers, whose one
// source is the wave-out line with one volume control. That control is the software mixer's
// master volume; nothing reaches the desktop's own volume.
#include <cstring>

#include "platform/audio/calls.h"
#include "platform/audio/mixer.h"
#include "win32/mixer.h"

namespace {

// The one mixer handle; any other handle is invalid.
HMIXER const kMixer = reinterpret_cast<HMIXER>(static_cast<uintptr_t>(0x6D780001));
constexpr DWORD kSpeakersLine = 0xFFFF0000u;
// Zero, so a line structure that the caller has zeroed names the wave-out line.
constexpr DWORD kWaveOutLine = 0x00000000u;
constexpr DWORD kVolumeControl = 1;

// The handle, or mixer id 0; callers that leave out MIXER_OBJECTF_HMIXER still reach the mixer.
bool mixer_object_ok_(HMIXEROBJ mixer, DWORD) {
  // Only the value is tested, not the flags, so 0 passes whichever object type the caller claims.
  return reinterpret_cast<HMIXER>(mixer) == kMixer || reinterpret_cast<uintptr_t>(mixer) == 0;
}

void copy_name_(CHAR* to, size_t size, const char* name) {
  // Clearing the whole field first means that the copy, held to size - 1 characters, ends in a
  // zero and leaves no old bytes behind it. size must be at least 1.
  std::memset(to, 0, size);
  std::strncpy(to, name, size - 1);
}

// Overwrites every field except cbStruct, so the caller has to read its query fields before this
// call.
void fill_line_(MIXERLINEA* line, bool wave_out) {
  line->dwDestination = 0;
  line->dwSource = 0;
  line->dwLineID = wave_out ? kWaveOutLine : kSpeakersLine;
  line->fdwLine = 1;  // MIXERLINE_LINEF_ACTIVE
  line->dwUser = 0;
  line->dwComponentType = wave_out ? MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  line->cChannels = 1;
  // The speakers report one connected source and no controls; the wave-out line reports no sources
  // and the volume control.
  line->cConnections = wave_out ? 0 : 1;
  line->cControls = wave_out ? 1 : 0;
  copy_name_(line->szShortName, sizeof line->szShortName, wave_out ? "Wave" : "Speakers");
  copy_name_(line->szName, sizeof line->szName, wave_out ? "Wave Out" : "Speakers");
  line->Target.dwType = wave_out ? 1 : 0;  // MIXERLINE_TARGETTYPE_WAVEOUT
  line->Target.dwDeviceID = 0;
  line->Target.wMid = 0;
  line->Target.wPid = 0;
  line->Target.vDriverVersion = 0x0100;
  copy_name_(line->Target.szPname, sizeof line->Target.szPname, "Software Mixer");
}

}  // namespace

UINT WINAPI mixerGetNumDevs() { return 1; }

MMRESULT WINAPI mixerOpen(LPHMIXER mixer, UINT device, DWORD_PTR, DWORD_PTR, DWORD flags) {
  platform::audio::count_call("mixerOpen");
  if (!mixer) return MMSYSERR_INVALPARAM;
  *mixer = nullptr;
  // The handle was cleared above, so a wrong device id leaves the caller with a null one.
  if (device != 0) return MMSYSERR_BADDEVICEID;
  *mixer = kMixer;
  return MMSYSERR_NOERROR;
}

// The handle is a constant with no state behind it, so closing frees nothing and opens and closes
// need not be paired.
MMRESULT WINAPI mixerClose(HMIXER mixer) {
  platform::audio::count_call("mixerClose");
  return mixer == kMixer ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT WINAPI mixerGetLineInfoA(HMIXEROBJ mixer, LPMIXERLINEA line, DWORD flags) {
  platform::audio::count_call("mixerGetLineInfoA");
  if (!mixer_object_ok_(mixer, flags)) return MMSYSERR_INVALHANDLE;
  // fill_line_ writes a whole MIXERLINEA, so a structure that declares a smaller size is refused
  // before anything is written.
  if (!line || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  // The low four bits select the query. The higher bits, which tell the object type, are ignored
  // here.
  switch (flags & 0x0000000Fu) {
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
      // The comma expression fills the line first and then yields the success code.
      if (line->dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT) return fill_line_(line, true), MMSYSERR_NOERROR;
      if (line->dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) return fill_line_(line, false), MMSYSERR_NOERROR;
      return MIXERR_INVALLINE;
    case MIXER_GETLINEINFOF_LINEID:
      if (line->dwLineID == kWaveOutLine) return fill_line_(line, true), MMSYSERR_NOERROR;
      if (line->dwLineID == kSpeakersLine) return fill_line_(line, false), MMSYSERR_NOERROR;
      return MIXERR_INVALLINE;
    case MIXER_GETLINEINFOF_DESTINATION:
      // The speakers are destination 0, the only one there is.
      if (line->dwDestination != 0) return MMSYSERR_INVALPARAM;
      return fill_line_(line, false), MMSYSERR_NOERROR;
    case MIXER_GETLINEINFOF_SOURCE:
      // The wave-out line is source 0 of destination 0; any other pair is refused.
      if (line->dwDestination != 0 || line->dwSource != 0) return MMSYSERR_INVALPARAM;
      return fill_line_(line, true), MMSYSERR_NOERROR;
    default:
      return MMSYSERR_INVALFLAG;
  }
}

MMRESULT WINAPI mixerGetLineControlsA(HMIXEROBJ mixer, LPMIXERLINECONTROLSA controls, DWORD flags) {
  platform::audio::count_call("mixerGetLineControlsA");
  if (!mixer_object_ok_(mixer, flags)) return MMSYSERR_INVALHANDLE;
  // The caller must offer an array with room for at least one full MIXERCONTROLA, since exactly
  // one is written below.
  if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSA) || !controls->pamxctrl ||
      controls->cbmxctrl < sizeof(MIXERCONTROLA) || controls->cControls < 1)
    return MMSYSERR_INVALPARAM;
  // Each accepted query leads to the same volume control; the cases differ only in what they
  // check.
  switch (flags & 0x0000000Fu) {
    case MIXER_GETLINECONTROLSF_ONEBYTYPE:
      // The speakers line has no controls, so asking for one there is an invalid line, not an
      // invalid control.
      if (controls->dwLineID != kWaveOutLine) return MIXERR_INVALLINE;
      if (controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) return MIXERR_INVALCONTROL;
      break;
    case MIXER_GETLINECONTROLSF_ONEBYID:
      // The control id is enough by itself here; dwLineID is not looked at.
      if (controls->dwControlID != kVolumeControl) return MIXERR_INVALCONTROL;
      break;
    case MIXER_GETLINECONTROLSF_ALL:
      if (controls->dwLineID != kWaveOutLine) return MIXERR_INVALLINE;
      break;
    default:
      return MMSYSERR_INVALFLAG;
  }
  MIXERCONTROLA* c = controls->pamxctrl;
  std::memset(c, 0, sizeof *c);
  c->cbStruct = sizeof *c;
  c->dwControlID = kVolumeControl;
  c->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  c->fdwControl = 1;  // MIXERCONTROL_CONTROLF_UNIFORM
  copy_name_(c->szShortName, sizeof c->szShortName, "Volume");
  copy_name_(c->szName, sizeof c->szName, "Wave Volume");
  c->Bounds.dwMinimum = 0;
  c->Bounds.dwMaximum = 65535;
  // Both bounds count, so 0 to 65535 makes 65536 steps.
  c->Metrics.cSteps = 65536;
  // Tells the caller that one element was filled, even if it offered room for more.
  controls->cControls = 1;
  return MMSYSERR_NOERROR;
}

namespace {
// Shared checks for reading and setting the volume. Their order decides the error: a bad handle is
// reported before a bad structure, then a wrong control id, then a wrong query flag. Success is
// zero, which lets both callers return any other result at once.
MMRESULT details_ok_(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags) {
  if (!mixer_object_ok_(mixer, flags)) return MMSYSERR_INVALHANDLE;
  if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
      details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) || details->cChannels < 1)
    return MMSYSERR_INVALPARAM;
  if (details->dwControlID != kVolumeControl) return MIXERR_INVALCONTROL;
  if ((flags & 0x0000000Fu) != MIXER_GETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
  return MMSYSERR_NOERROR;
}
}  // namespace

MMRESULT WINAPI mixerGetControlDetailsA(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags) {
  platform::audio::count_call("mixerGetControlDetailsA");
  if (const MMRESULT r = details_ok_(mixer, details, flags)) return r;
  // One uniform control: every channel asked for reads the same value.
  auto* values = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
  // paDetails must have room for cChannels values; a caller that asks for two channels gets the
  // master volume twice.
  for (DWORD i = 0; i < details->cChannels; ++i) values[i].dwValue = platform::audio::Mixer::get().master();
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mixerSetControlDetails(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags) {
  platform::audio::count_call("mixerSetControlDetails");
  if (const MMRESULT r = details_ok_(mixer, details, flags)) return r;
  const auto* values = static_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
  platform::audio::Mixer& m = platform::audio::Mixer::get();
  // The sync comes before the change, so the mixer catches up with the output while the old volume
  // still holds.
  m.sync();
  // The control is uniform, so only the first value counts: 40000 and 20000 for two channels set
  // the master to 40000.
  m.set_master(values[0].dwValue);
  return MMSYSERR_NOERROR;
}
