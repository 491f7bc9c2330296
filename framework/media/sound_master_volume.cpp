// The system's wave-out volume, reached through mixer 0's wave-out line and its volume control.
// Failures of the mixer calls are ignored.
#include <cmath>

#include "framework/media/dsound_manager.h"
#include "win32/mixer.h"

namespace Loom {

namespace {

// Opens the mixer, finds the control and hands `details` (one channel, one value) to `access`.
template <class Access>
void AccessWaveOutVolume(MIXERCONTROLDETAILS_UNSIGNED* value, Access access) {
  HMIXER mixer = nullptr;
  mixerOpen(&mixer, 0, 0, 0, 0);
  const HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);

  MIXERLINE line = {};
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE);

  MIXERCONTROL control = {};
  MIXERLINECONTROLS controls = {};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof control;
  controls.pamxctrl = &control;
  mixerGetLineControls(object, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);

  MIXERCONTROLDETAILS details = {};
  details.cbStruct = sizeof details;
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;
  details.cMultipleItems = 0;
  details.cbDetails = sizeof *value;
  details.paDetails = value;
  access(object, &details);

  mixerClose(mixer);
}

}  // namespace

double DSoundManager::GetMasterVolume() {
  MIXERCONTROLDETAILS_UNSIGNED value = {0};
  AccessWaveOutVolume(&value, [](HMIXEROBJ object, MIXERCONTROLDETAILS* details) {
    mixerGetControlDetails(object, details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
  });
  return value.dwValue / 65535.0;
}

void DSoundManager::SetMasterVolume(double volume) {
  double scaled = std::trunc(volume * 65535);
  // Out of the control's range would not convert.
  if (!(scaled >= 0)) scaled = 0;
  if (scaled > 65535) scaled = 65535;
  MIXERCONTROLDETAILS_UNSIGNED value = {static_cast<DWORD>(scaled)};
  AccessWaveOutVolume(&value, [](HMIXEROBJ object, MIXERCONTROLDETAILS* details) {
    mixerSetControlDetails(object, details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
  });
}

}  // namespace Loom
