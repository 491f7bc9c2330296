/*
 * Walks once, in the constructor, from the mixer to its wave-out line and on to that line's volume
 * control, and keeps just the mixer handle and the control id. Get and Set then describe a single
 * value through Details_ and pass it to the mixer.
 */
#include "framework/media/wave_out_volume.h"

namespace Loom {

WaveOutVolume::WaveOutVolume() {
  mixerOpen(&mMixer, 0, 0, 0, 0);
  const HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mMixer);

  MIXERLINE line = {};
  line.cbStruct = sizeof line;
  // This field is the search key of the component-type query; the call fills in the rest,
  // including the line id used next.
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
  mControlId = control.dwControlID;
}

WaveOutVolume::~WaveOutVolume() { mixerClose(mMixer); }

// The result holds the pointer it is given, so the caller's value must outlive the mixer call made
// with it.
MIXERCONTROLDETAILS WaveOutVolume::Details_(MIXERCONTROLDETAILS_UNSIGNED* value) const {
  MIXERCONTROLDETAILS details = {};
  details.cbStruct = sizeof details;
  details.dwControlID = mControlId;
  details.cChannels = 1;
  details.cMultipleItems = 0;
  details.cbDetails = sizeof *value;
  details.paDetails = value;
  return details;
}

DWORD WaveOutVolume::Get() {
  MIXERCONTROLDETAILS_UNSIGNED value = {0};
  MIXERCONTROLDETAILS details = Details_(&value);
  mixerGetControlDetails(reinterpret_cast<HMIXEROBJ>(mMixer), &details,
                         MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
  return value.dwValue;
}

void WaveOutVolume::Set(DWORD v) {
  MIXERCONTROLDETAILS_UNSIGNED value = {v};
  MIXERCONTROLDETAILS details = Details_(&value);
  mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mMixer), &details,
                         MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

}  // namespace Loom
