#pragma once
// Feeds the Theora kit a video file through the pak layer.
#include <cstdint>
#include <string>

#include "framework/shell/pak_store_base.h"
#include "theora/theora_kit.h"

namespace Loom {

class PakTheoraFileDataSource : public TheoraDataSource {
public:
  // Throws the std::string "Can't open video file: " + path when the file cannot be opened.
  explicit PakTheoraFileDataSource(const std::string& path);
  ~PakTheoraFileDataSource() override;
  PakTheoraFileDataSource(const PakTheoraFileDataSource&) = delete;
  PakTheoraFileDataSource& operator=(const PakTheoraFileDataSource&) = delete;

  int read(void* buffer, int n) override;
  std::string description() override { return mPath; }
  void seek(int64_t position) override;
  int64_t size() override { return mSize; }
  int64_t position() override;

private:
  PFILE* mFile = nullptr;
  std::string mPath;
  int32_t mSize = 0;
};

}  // namespace Loom
