/*
 * Holds the single definition of the lock the header declares.
 */
#include "framework/shell/sound_lock.h"

namespace Loom {

quern::CriticalSection gSoundLock;

}  // namespace Loom
