// fhpak <folder> <archive>: packs every file below the folder into one pak archive.
// SOURCE_DATE_EPOCH, when set, gives every entry that time instead of the file's own.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "platform/fs.h"
#include "tools/pak/pak_sources.h"
#include "tools/pak/pak_writer.h"

// The exit status is 2 for a wrong argument count, 1 for an exception reported on stderr, and 0
// once the archive is in place.
int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: fhpak <folder> <archive>\n");
    return 2;
  }
  try {
    FILETIME fixed;
    const FILETIME* time_override = nullptr;
    if (const char* epoch = getenv("SOURCE_DATE_EPOCH")) {
      char* end = nullptr;
      const long long seconds = strtoll(epoch, &end, 10);
      // strtoll stops at the first character it cannot use, so "12x" leaves end at 'x' and is
      // rejected rather than read as 12.
      if (end == epoch || *end != '\0') throw std::runtime_error("SOURCE_DATE_EPOCH is not a number");
      fixed = platform::fs::to_filetime(platform::fs::filetime_from_unix(seconds, 0));
      // The pointer refers to a local declared outside this if, so it stays valid through the
      // CollectPakSources call.
      time_override = &fixed;
    }
    const std::vector<uint8_t> image = BuildPakImage(CollectPakSources(argv[1], time_override));
    const std::string out_path = argv[2];
    const std::string tmp_path = out_path + ".tmp";
    {
      // Writing under a temporary name leaves an existing archive untouched if the write fails.
      // The inner scope closes the stream before the rename.
      std::ofstream out(tmp_path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
      if (!out.flush()) throw std::runtime_error("cannot write " + tmp_path);
    }
    if (std::rename(tmp_path.c_str(), out_path.c_str()) != 0) throw std::runtime_error("cannot write " + out_path);
  } catch (const std::exception& e) {
    fprintf(stderr, "fhpak: %s\n", e.what());
    return 1;
  }
  return 0;
}
