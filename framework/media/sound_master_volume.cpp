// The master volume is the system's wave-out volume.
#include <cmath>

#include "framework/media/dsound_manager.h"
#include "framework/media/wave_out_volume.h"

namespace Loom {

double DSoundManager::GetMasterVolume() { return WaveOutVolume().Get() / 65535.0; }

void DSoundManager::SetMasterVolume(double volume) {
  double scaled = std::trunc(volume * 65535);
  // Out of the control's range would not convert.
  if (!(scaled >= 0)) scaled = 0;
  if (scaled > 65535) scaled = 65535;
  WaveOutVolume().Set(static_cast<DWORD>(scaled));
}

}  // namespace Loom
