// Reads from an open PFILE: archive entries are descrambled straight from the mapped view, files
// on disk go to the C run-time.
#include <algorithm>
#include <cstring>

#include "framework/shell/pak_format.h"
#include "framework/shell/pak_store.h"

namespace {

// Bytes of the entry left after the position; an entry replaced by a shorter one leaves none.
int32_t Remaining(const PFILE* f) { return std::max(0, f->record->size - f->pos); }

const uint8_t* At(const PFILE* f) { return f->record->collection->view + f->record->start + f->pos; }

}  // namespace

int PakStore::FClose(PFILE* f) {
  if (!f) return EOF;
  if (f->file) fclose(f->file);
  delete f;
  return 0;
}

int PakStore::FSeek(PFILE* f, LONG offset, int origin) {
  if (!f) return -1;
  if (!f->record) return fseek(f->file, offset, origin);
  int64_t pos;
  switch (origin) {
    case SEEK_SET: pos = offset; break;
    case SEEK_CUR: pos = static_cast<int64_t>(f->pos) + offset; break;
    case SEEK_END: pos = static_cast<int64_t>(f->record->size) - offset; break;  // counts back
    default: return -1;
  }
  f->pos = static_cast<int32_t>(std::clamp<int64_t>(pos, 0, f->record->size));
  return 0;
}

LONG PakStore::FTell(PFILE* f) {
  if (!f) return -1;
  if (!f->record) return static_cast<LONG>(ftell(f->file));
  return f->pos;
}

int PakStore::FRead(void* buffer, int element_size, int count, PFILE* f) {
  if (!f || !buffer || element_size <= 0 || count <= 0) return 0;
  if (!f->record)
    return static_cast<int>(fread(buffer, static_cast<size_t>(element_size), static_cast<size_t>(count), f->file));
  const int64_t wanted = static_cast<int64_t>(element_size) * count;
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(Remaining(f), wanted));
  PakScramble(static_cast<uint8_t*>(buffer), At(f), static_cast<size_t>(n));
  f->pos += n;
  return n / element_size;  // a partial last element is consumed but not counted
}

int PakStore::FGetC(PFILE* f) {
  if (!f) return EOF;
  if (!f->record) return fgetc(f->file);
  while (Remaining(f) > 0) {
    const uint8_t c = PakDescrambleByte(*At(f));
    ++f->pos;
    if (c != '\r') return c;
  }
  return EOF;
}

uint16_t PakStore::FGetWC(PFILE* f) {
  if (!f) return 0xFFFF;
  if (!f->record) {
    // Binary wide reads: two bytes, low first.
    const int lo = fgetc(f->file);
    if (lo == EOF) return 0xFFFF;
    const int hi = fgetc(f->file);
    if (hi == EOF) return 0xFFFF;
    return static_cast<uint16_t>(lo | hi << 8);
  }
  while (Remaining(f) >= 2) {
    const uint8_t* p = At(f);
    const uint16_t unit = static_cast<uint16_t>(PakDescrambleByte(p[0]) | PakDescrambleByte(p[1]) << 8);
    f->pos += 2;
    if (unit != 0x000D) return unit;
  }
  return 0xFFFF;
}

int PakStore::UnGetC(int c, PFILE* f) {
  if (!f) return EOF;
  if (!f->record) return ungetc(c, f->file);
  if (f->pos > 0) --f->pos;  // the byte itself is not replaced
  return c;
}

char* PakStore::FGetS(char* buffer, int length, PFILE* f) {
  if (!f || !buffer || length <= 0) return nullptr;
  if (!f->record) return fgets(buffer, length, f->file);
  if (Remaining(f) == 0) return nullptr;
  int stored = 0;
  while (stored < length - 1 && Remaining(f) > 0) {
    const char c = static_cast<char>(PakDescrambleByte(*At(f)));
    ++f->pos;
    if (c == '\r') continue;
    buffer[stored++] = c;
    if (c == '\n') break;
  }
  buffer[stored] = '\0';
  return buffer;
}

int PakStore::FEof(PFILE* f) {
  if (!f) return 1;
  if (!f->record) return feof(f->file);
  return f->pos >= f->record->size ? 1 : 0;
}
