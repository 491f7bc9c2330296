#pragma once
// The end of a program that cannot go on without an audio library it was told to use.

namespace Loom {

// Shows `text` in an error box captioned "Error" and ends the program. The status is not 0, so
// whoever started it sees that it failed.
[[noreturn]] void EndForMissingLibrary(const char* text);

}  // namespace Loom
