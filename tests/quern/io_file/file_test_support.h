#pragma once
// Shared by the file stream tests: an engine file over a string that records what it is asked,
// and a byte builder for hand-made streams.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "q/exception.h"
#include "q/file.h"
#include "quern/io/stream_bytes.h"

namespace file_test {

class MemoryFile : public quern::AbstractFile {
 public:
  explicit MemoryFile(std::string content = std::string()) : bytes(std::move(content)) {}
  ~MemoryFile() override { close(); }

  std::string bytes;
  int64_t at = 0;
  // The count of every read asked for.
  std::vector<int> reads;
  // The most one read delivers.
  int read_limit = INT_MAX;
  // How many more bytes writes take.
  int write_room = INT_MAX;

  uint64_t size() override { return bytes.size(); }
  bool flush() override { return true; }
  int read(void* buffer, int count) override {
    reads.push_back(count);
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(bytes.size()) - at);
    const int take = static_cast<int>(std::min<int64_t>(std::min(count, read_limit), left));
    std::memcpy(buffer, bytes.data() + at, static_cast<size_t>(take));
    at += take;
    return take;
  }
  int write(const void* data, int count) override {
    const int take = std::min(count, write_room);
    write_room -= take;
    if (bytes.size() < static_cast<size_t>(at + take)) bytes.resize(static_cast<size_t>(at + take));
    bytes.replace(static_cast<size_t>(at), static_cast<size_t>(take), static_cast<const char*>(data),
                  static_cast<size_t>(take));
    at += take;
    return take;
  }
  int64_t seek(int64_t offset, int origin) override {
    const int64_t base = origin == 0 ? 0 : origin == 1 ? at : static_cast<int64_t>(bytes.size());
    if (base + offset < 0) return -1;
    at = base + offset;
    return at;
  }
  quern::ErrorInfo* last_error() override { return &error_; }

 protected:
  bool open_(const char*, int) override { return true; }
  bool close_() override { return true; }

 private:
  quern::TextualErrorInfo error_{"disk full"};
};

using stream_bytes::Bytes;

}  // namespace file_test
