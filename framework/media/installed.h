#pragma once
// One process-wide slot per type, holding what another part of the program installs (a factory,
// an implementation) for this library to call.
namespace Loom {

template <class T>
T& InstalledSlot() {
  static T slot;
  return slot;
}

}  // namespace Loom
