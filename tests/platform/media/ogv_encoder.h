#pragma once
// Small Ogg Theora videos made with libtheora's encoder: each frame one flat YCbCr colour.
#include <cstdint>
#include <string>
#include <vector>

#include "theora/theora_kit.h"

namespace ogv_fixture {

struct Colour {
  int y, cb, cr;
};

struct Options {
  int width = 30, height = 20;  // the picture; the coded frame is rounded up to 16
  int fps_numerator = 10, fps_denominator = 1;
  bool with_audio = false;      // a Vorbis track next to the video
};

std::vector<uint8_t> encode(const std::vector<Colour>& frames, const Options& options = Options());

// The bytes as a data source, the way a file would serve them.
class MemorySource : public TheoraDataSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes, std::string name = "memory.ogv")
      : bytes_(std::move(bytes)), name_(std::move(name)) {}
  int read(void* buffer, int n) override;
  std::string description() override { return name_; }
  void seek(int64_t position) override;
  int64_t size() override { return static_cast<int64_t>(bytes_.size()); }
  int64_t position() override { return static_cast<int64_t>(position_); }

 private:
  std::vector<uint8_t> bytes_;
  std::string name_;
  size_t position_ = 0;
};

}  // namespace ogv_fixture
