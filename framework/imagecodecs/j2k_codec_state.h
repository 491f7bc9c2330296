#pragma once
// The JPEG 2000 codec module as the reader uses it: its nine entry points, looked up from the
// loaded module on first use. The module's life cycle belongs to the application object.
#include "j2k/j2k_codec.h"

namespace ImageCodecs {

struct J2KEntryPoints {
  j2k::GetVersionFunc getVersion;
  j2k::OpenCustomFunc openCustom;
  j2k::OpenFileFunc openFile;
  j2k::CloseFunc close;
  j2k::GetInfoFunc getInfo;
  j2k::GetResolutionDimensionsFunc getResolutionDimensions;
  j2k::DecodeFunc decode;
  j2k::GetLastErrorFunc getLastError;
  j2k::GetErrorStrFunc getErrorStr;
};

enum class J2KState {
  NotLoaded,  // no module: reads answer null at once
  Unusable,   // an entry point is missing or the version is too old: the module was just freed
  Ready,
};

bool J2KCodecLoaded();

// Looks the entry points up on the first call after the module was loaded, and checks the
// version; an unusable module is freed for good. *entries is filled when Ready.
J2KState GetJ2KEntryPoints(J2KEntryPoints* entries);

}  // namespace ImageCodecs
