#pragma once
// Hand-made XML fixtures and a scratch folder for the files the readers write.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/scratch_folder.h"

namespace xml_test {

inline std::string fixture(const std::string& name) {
  const char* root = std::getenv("FH_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/fixtures/xml/" + name;
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace xml_test
