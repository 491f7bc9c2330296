#pragma once
// The process's one file interface over pak archives and loose files, shaped like the C
// run-time's stdio so callers never know where a file came from.
#include <cstdint>
#include <cstdio>
#include <string>

#include "win32/base.h"
#include "win32/files.h"

struct PakRecord;

// An open file: an archive entry (record set, file null) or a file on disk (file set, record
// null). Always allocated with new; FClose frees it.
struct PFILE {
  PakRecord* record = nullptr;
  int32_t pos = 0;  // relative to the entry's start
  FILE* file = nullptr;
};

class PakStoreBase {
 public:
  PakStoreBase() = default;
  PakStoreBase(const PakStoreBase&) = delete;
  PakStoreBase& operator=(const PakStoreBase&) = delete;
  virtual ~PakStoreBase() = default;

  // Kept for the interface's shape; nothing calls it.
  virtual int Reserved(const char* path) { return 0; }

  virtual PFILE* FOpen(const char* path, const char* mode) = 0;
  virtual int FClose(PFILE* f) = 0;
  virtual int FSeek(PFILE* f, LONG offset, int origin) = 0;
  virtual LONG FTell(PFILE* f) = 0;
  virtual int FRead(void* buffer, int element_size, int count, PFILE* f) = 0;
  virtual int FGetC(PFILE* f) = 0;
  // Reads a 16-bit little-endian unit; 0xFFFF at the end.
  virtual uint16_t FGetWC(PFILE* f) = 0;
  virtual int UnGetC(int c, PFILE* f) = 0;
  // Reads nothing and answers the buffer, in every implementation.
  virtual wchar_t* FGetWS(wchar_t* buffer, int length, PFILE* f) { return buffer; }
  virtual char* FGetS(char* buffer, int length, PFILE* f) = 0;
  virtual int FEof(PFILE* f) = 0;
  virtual bool FileExists(const char* path) = 0;
  virtual bool IsInPak(const char* path) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  virtual HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATAA* data) = 0;
  virtual bool FindNextFile(HANDLE search, WIN32_FIND_DATAA* data) = 0;
  virtual bool FindClose(HANDLE search) = 0;
};
