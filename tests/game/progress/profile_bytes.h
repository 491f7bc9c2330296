#pragma once
// Hand-typed bytes of the profile object streams.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace profile_bytes {

// The object stream header: the magic text, then the flags word (object lengths on).
inline std::string header() { return std::string("quern::io::Stream", 17) + std::string("\x02\x00\x00\x00", 4); }

inline std::string le32(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

inline std::string str(const std::string& text) { return le32(static_cast<int32_t>(text.size())) + text; }

// The framework's application-data folder keeps its backslashes; the game's file calls take
// either, the standard library only slashes.
inline std::string slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

inline void write_file(const std::string& given, const std::string& bytes) {
  const std::string path = slashes(given);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace profile_bytes
