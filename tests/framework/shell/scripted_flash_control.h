#pragma once
// A Flash control for tests: it writes every call a host makes to its log, answers Play and
// IsPlaying from its script, and lets a test raise invalidations and events through the host's
// site and sink. It can be served from a "flash.ocx" module or from the registered class.
#include <string>
#include <vector>

#include "flash/shockwave_flash.h"

namespace app_test {

struct FlashScript {
  HRESULT playResult = S_OK;
  bool playing = true;
  std::vector<std::string> log;
  IOleClientSite* site = nullptr;  // the site the host gave, while it is set
  IUnknown* sink = nullptr;        // the advised sink, while connected
  int liveControls = 0;
};

FlashScript& flashScript();

// Registers "flash.ocx" with DllGetClassObject; RemoveFlashModule takes it away again.
void InstallFlashModule();
void RemoveFlashModule();
// Registers the scripted control as the Flash class (the path taken without "flash.ocx").
void RegisterFlashClass();

// Asks the host's site to invalidate (a null rect for the whole control).
HRESULT InvalidateThroughSite(const RECT* rect);
// Fires an event at the advised sink with the given arguments (last first, as COM passes them).
HRESULT FireEvent(DISPID id, const std::vector<std::u16string>& argumentsLastFirst);

}  // namespace app_test
