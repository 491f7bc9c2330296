#pragma once
// The DirectSound stand-in's own side: its export table and the test switches.
#include <vector>

#include "platform/modules.h"
#include "win32/base.h"

namespace platform {
namespace audio {

std::vector<ModuleExport> dsound_exports();

struct DsoundSwitches {
  HRESULT priority_level = 0;
  HRESULT duplicate = 0;
  HRESULT create = 0;
};
DsoundSwitches& dsound_switches();
int dsound_live_buffers();
int dsound_live_devices();

}  // namespace audio
}  // namespace platform
