#pragma once
// The test bug types' pictures: every kind of each type shows the stand arrows of the "arrow"
// fixture folder, copied into the harness's scratch data root (the current folder).
#include <filesystem>
#include <string>

namespace bug_test {

inline void copy_bug_pictures() {
  namespace fs = std::filesystem;
  for (const char* type : {"ant", "caterpillar", "butterfly", "sticky", "arrow"})
    for (const char* kind : {"move", "stand", "eat", "hit", "reincorn"}) {
      const fs::path folder = fs::path("data/bugs") / type / kind;
      if (folder == "data/bugs/arrow/stand") continue;
      fs::create_directories(folder);
      for (const char* direction : {"right", "up", "down", "right_up", "right_down"})
        fs::copy_file(fs::path("data/bugs/arrow/stand") / (std::string(direction) + ".png"),
                      folder / (std::string(direction) + ".png"), fs::copy_options::overwrite_existing);
    }
}

}  // namespace bug_test
