#pragma once
// File mappings: views of files opened with CreateFileA/W, and page-file sections
// (INVALID_HANDLE_VALUE) that are process-local blocks, zeroed at creation and shared by name:
// creating an existing name returns the same memory with ERROR_ALREADY_EXISTS. Failures return
// NULL, as Windows does, with the last error set.
#include "win32/base.h"

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define SEC_COMMIT 0x08000000

#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name);
HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
// Offsets are multiples of 64 KiB; 0 bytes maps the rest of the section. A view keeps its section
// alive after the mapping handle is closed.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID base);
