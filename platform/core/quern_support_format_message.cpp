/*
 * Looks up fixed English texts for Win32 system error codes and copies them into the caller's
 * buffer. FormatMessageA returns the text's length, or 0 with the reason in the last error; the
 * source, language and arguments are not used.
 */
#include <cstring>

#include "win32/errors.h"
#include "win32/format_message.h"

namespace {

struct Message {
  DWORD code;
  const char* text;
};

// Texts keep their closing CR LF, so a caller that wants a bare line has to trim it. The scan
// stops at the first match, so a code should appear once.
const Message kMessages[] = {
    {0, "The operation completed successfully.\r\n"},
    {1, "Incorrect function.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {4, "The system cannot open the file.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {14, "Not enough memory resources are available to complete this operation.\r\n"},
    {18, "There are no more files.\r\n"},
    {19, "The media is write protected.\r\n"},
    {32, "The process cannot access the file because it is being used by another process.\r\n"},
    {33, "The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {38, "Reached the end of the file.\r\n"},
    {50, "The request is not supported.\r\n"},
    {80, "The file exists.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {109, "The pipe has been ended.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {126, "The specified module could not be found.\r\n"},
    {127, "The specified procedure could not be found.\r\n"},
    {145, "The directory is not empty.\r\n"},
    {161, "The specified path is invalid.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
    {206, "The filename or extension is too long.\r\n"},
    {234, "More data is available.\r\n"},
    {259, "No more data is available.\r\n"},
    {267, "The directory name is invalid.\r\n"},
    {487, "Attempt to access invalid address.\r\n"},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request.\r\n"},
    {997, "Overlapped I/O operation is in progress.\r\n"},
    {998, "Invalid access to memory location.\r\n"},
    {1410, "Class already exists.\r\n"},
    {1460, "This operation returned because the timeout period expired.\r\n"},
};

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer,
                     DWORD size, void* arguments) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER, the buffer argument is really the address of a pointer,
  // and copying text there would overwrite it, so that mode is refused.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const Message& m : kMessages) {
    if (m.code != message_id) continue;
    const size_t n = std::strlen(m.text);
    // The terminator needs room too: "Access is denied." with CR LF is 19 characters, so a size of
    // 19 fails and 20 succeeds. Nothing is written on failure.
    if (n + 1 > size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, m.text, n + 1);
    // The terminator is copied but not counted, so that message returns 19.
    return static_cast<DWORD>(n);
  }
  // A code missing from the table returns 0, so callers need a fallback text of their own.
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}
