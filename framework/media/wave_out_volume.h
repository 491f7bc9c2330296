#pragma once
// The system's wave-out volume: mixer 0, its wave-out source line and that line's volume
// control, one channel, one unsigned value 0 ... 65535. The mixer stays open for the object's
// life. Failures of the mixer calls are ignored: a value that cannot be read reads as 0.
#include "win32/mixer.h"

namespace Loom {

class WaveOutVolume {
public:
  WaveOutVolume();
  ~WaveOutVolume();
  WaveOutVolume(const WaveOutVolume&) = delete;
  WaveOutVolume& operator=(const WaveOutVolume&) = delete;

  DWORD Get();
  void Set(DWORD value);

private:
  MIXERCONTROLDETAILS Details_(MIXERCONTROLDETAILS_UNSIGNED* value) const;

  HMIXER mMixer = nullptr;
  DWORD mControlId = 0;
};

}  // namespace Loom
