// a3d_build DESCRIPTION OUTPUT_BASE: writes OUTPUT_BASE.a3d (and OUTPUT_BASE.snd when the
// description lists sounds) from a text description.
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "tools/a3d/description.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: a3d_build DESCRIPTION OUTPUT_BASE\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "a3d_build: cannot open " << argv[1] << "\n";
    return 1;
  }
  try {
    a3d_build::write_files(a3d_build::parse_description(in), argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "a3d_build: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
