#pragma once
// The system's message texts for Windows error codes. Only FORMAT_MESSAGE_FROM_SYSTEM is
// served; texts end in "\r\n" as the system's do.
#include "win32/base.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(primary, sub) ((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary))

#define ERROR_MR_MID_NOT_FOUND 317L

// Writes the text for `message_id` into `buffer` (size chars, terminator included) and answers
// its length. No text for the code: 0 with ERROR_MR_MID_NOT_FOUND; a short buffer: 0 with
// ERROR_INSUFFICIENT_BUFFER; a source other than the system: 0 with ERROR_INVALID_PARAMETER.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer,
                     DWORD size, void* arguments);
