// Writes each fuzz target's seeds into <folder>/<target>/seed-N.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/entries.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 2;
  }
  for (const fuzz::Target& target : fuzz::targets()) {
    const fs::path folder = fs::path(argv[1]) / target.name;
    // A folder that exists already is no error, so a rerun overwrites seeds of the same number and
    // leaves other files in place.
    fs::create_directories(folder);
    int n = 0;
    // Numbering restarts at seed-0 for each target.
    for (const std::string& seed : target.seeds())
      std::ofstream(folder / ("seed-" + std::to_string(n++)), std::ios::binary) << seed;
  }
  return 0;
}
