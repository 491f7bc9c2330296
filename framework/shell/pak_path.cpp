#include "framework/shell/pak_path.h"

bool FoldPakPath(const char* path, std::string* key) {
  char out[kPakPathMax + 1];
  size_t o = 0;
  bool after_separator = false;
  for (const char* p = path; *p; ++p) {
    const char c = *p;
    if (c == '/' || c == '\\') {
      if (!after_separator) {
        if (o == kPakPathMax) return false;
        out[o++] = '\\';
      }
      after_separator = true;
    } else if (c == '.' && after_separator && p[1] == '.') {
      // Back over the separator and the previous component; the first character always stays
      // (a leading ".." component of a rooted path cannot climb above the start).
      if (o > 0) --o;
      while (o > 1 && out[o - 1] != '\\') --o;
      ++p;  // the second dot; what follows it is not examined
    } else {
      if (o == kPakPathMax) return false;
      out[o++] = PakUpper(c);
      after_separator = false;
    }
  }
  key->assign(out, o);
  return true;
}
