#pragma once
// The data of a shader cache: the key of a shader variant, what a key maps to, and the savable
// dictionary between them. The device holds an empty dictionary and a processor with one empty
// entry; nothing fills them yet.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "q/io/object.h"

namespace quern::g::d3d {

class Device;

// Fifteen unsigned words in three groups; keys order word by word, unsigned.
class ShaderType : public quern::io::Object {
 public:
  static const int kWords = 15;

  ShaderType() = default;

  // A zero byte, then the fifteen words (61 bytes).
  void write(quern::io::OStream& stream) const override;
  // The leading byte is not examined.
  void read(quern::io::IStream& stream) override;

  // The words in stored order: the five singles, the group of eight, the group of two.
  std::array<uint32_t, kWords> words() const;
  void set_words(const std::array<uint32_t, kWords>& words);

  bool operator<(const ShaderType& other) const { return words() < other.words(); }
  bool operator==(const ShaderType& other) const { return words() == other.words(); }
  bool operator!=(const ShaderType& other) const { return !(*this == other); }

  std::array<uint32_t, 5> singles = {};
  std::array<uint32_t, 8> group_of_eight = {};
  std::array<uint32_t, 2> group_of_two = {};
};

// What a key maps to; it has no contents of its own yet.
class ShaderPair : public quern::io::Object {
 public:
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}
};

class ShadersDictionary : public quern::io::Object {
 public:
  using Entries = std::map<ShaderType, boost::shared_ptr<ShaderPair>>;

  // A zero byte, the entry count, then per entry in key order the key and its shared pointer;
  // entries sharing a pair write it once.
  void write(quern::io::OStream& stream) const override;
  // Replaces the entries. Stops at the first entry that fails the stream; that entry is not
  // stored, those before it are.
  void read(quern::io::IStream& stream) override;

  Entries entries;
};

class ShadersProcessor {
 public:
  struct Entry {
    Device* device = nullptr;
    ShadersProcessor* processor = nullptr;
    ShaderType key;
    boost::shared_ptr<void> vertex_shader;
    boost::shared_ptr<void> pixel_shader;
  };
  // Lighting values the shaders start from.
  struct LightDefaults {
    float first[4] = {0, 0, 0, 1};
    float second[4] = {0, 0, 0, 1};
    float third[4] = {0, 0, 0, 1};
    float cleared[4] = {0, 0, 0, 0};
    float direction[3] = {-1, 0, 0};
    float scale[3] = {1, 1, 1};
  };

  // One entry with an all-zero key and no shaders.
  explicit ShadersProcessor(Device* device);
  ShadersProcessor(const ShadersProcessor&) = delete;
  ShadersProcessor& operator=(const ShadersProcessor&) = delete;

  Device* device() const { return device_; }
  const ShaderType& current() const { return current_; }
  const std::vector<Entry>& entries() const { return entries_; }
  const std::array<bool, 8>& lights_enabled() const { return lights_enabled_; }
  const LightDefaults& light_defaults() const { return light_defaults_; }

 private:
  Device* device_;
  ShaderType current_;
  std::vector<Entry> entries_;
  std::array<bool, 8> lights_enabled_ = {};
  LightDefaults light_defaults_;
};

}  // namespace quern::g::d3d
