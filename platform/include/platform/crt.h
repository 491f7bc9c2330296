#pragma once
// The parts of the MS C run-time whose behaviour the engine relies on and glibc does not share:
// the random generator and the counted printf family.
#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <string>

namespace platform {
namespace crt {

// The MS generator: x = x * 214013 + 2531011, answering (x >> 16) & 0x7FFF. Each thread has its
// own state, seeded 1 until it calls srand.
constexpr int kRandMax = 32767;
int rand();
void srand(unsigned seed);

// Counted formatting as MS does it. The whole text fits: it is written with a terminator and
// its length answered. Exactly count units: written without a terminator, count answered.
// Longer: the first count units are written, no terminator, -1 answered. A null buffer with
// count 0 answers the length needed. A bad format (unknown conversion, %n) answers -1.
// Lengths as the 32-bit run-time reads them: "l" is 32-bit, "ll" and "I64" 64-bit, "I", "z"
// and "t" pointer-sized; "%p" is upper-case hex of pointer width.
// Narrow formats: "%s" and "%hs" take char* (windows-1251), "%ls", "%ws" and "%S" a wide string
// (wchar_t*, one UTF-16 unit per element), converted to windows-1251 with '?' for what has no
// form. Wide formats: "%s", "%ls" and "%ws" take a string of the format's own unit type,
// "%hs" and "%S" a char* string (windows-1251). "%c" and "%C" follow the same split.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);
int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...);
int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);
int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...);

// The run-time's asctime text: "Wed Jan 02 02:03:55 1980\n" (the day of the month with two
// digits, where glibc pads with a blank).
std::string asctime(const std::tm& time);
// asctime of the local time now.
std::string local_asctime();

// Blocks up to 16 MB come from the heap and stay there when freed, as the MS heap keeps them:
// frame-sized pictures made and dropped every frame (a modal veil's capture) then cost no fresh
// pages each time. Call before anything large is allocated.
void keep_frame_sized_blocks_in_heap();

}  // namespace crt
}  // namespace platform
