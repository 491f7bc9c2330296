// Runs every seed and every saved input of each fuzz target through the target's entry, so an
// input that once crashed stays fixed. Arguments: folders holding one subfolder per target.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/entries.h"

namespace {

bool run(const fuzz::Target& target, const std::string& bytes) {
  return target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int total = 0;
  int failed = 0;
  for (const fuzz::Target& target : fuzz::targets()) {
    int count = 0;
    // Seeds are what the project's writers make: they must read cleanly.
    for (const std::string& seed : target.seeds()) {
      if (!run(target, seed)) {
        std::printf("%s: seed %d does not read cleanly\n", target.name, count);
        ++failed;
      }
      ++count;
    }
    for (int i = 1; i < argc; ++i) {
      const fs::path folder = fs::path(argv[i]) / target.name;
      if (!fs::is_directory(folder)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        run(target, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        ++count;
      }
    }
    std::printf("%s: %d inputs\n", target.name, count);
    total += count;
  }
  std::printf("%d inputs replayed\n", total);
  return failed ? 1 : 0;
}
