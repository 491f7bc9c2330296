#pragma once
// The framework's file helpers: the process's pak interface when there is one, else the C
// run-time, behind one kind of handle.
#include "framework/shell/pak_store_base.h"

// Null when the file cannot be opened.
PFILE* PakFOpen(const char* path, const char* mode);
// Closes the file and frees the record.
int PakFClose(PFILE* f);
// Origin 0 start, 1 current, 2 end (an archive entry counts a positive offset back from it).
int PakFSeek(PFILE* f, LONG offset, int origin);
LONG PakFTell(PFILE* f);
// Whole elements read.
int PakFRead(void* buffer, int element_size, int count, PFILE* f);
