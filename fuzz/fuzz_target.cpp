// One libFuzzer target: the entry named by FUZZ_TARGET.
#include <cstdio>
#include <cstdlib>

#include "fuzz/entries.h"

// Looks the entry up once, on the first input, and passes every input to it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::Target* target = [] {
    const fuzz::Target* t = fuzz::find_target(FUZZ_TARGET);
    if (!t) {
      std::fprintf(stderr, "no fuzz target %s\n", FUZZ_TARGET);
      std::abort();
    }
    return t;
  }();
  // False only means the bytes were rejected, so the result is dropped.
  target->run(data, size);
  return 0;
}
