#pragma once
// Savable classes in the shapes the game stores: versioned io-blocks, containers of values,
// texts and records, engine and boost shared pointers, an owned nested object, a raw block and
// a factory block. The object-stream fuzz targets read them; the seed writer writes them.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "q/io/object.h"
#include "q/io/ptr.h"
#include "q/io/value_traits.h"

namespace fuzz_savable {

struct Spot {
  int32_t x = 0;
  int32_t y = 0;
};

// A fixed-size record stored as a factory block.
struct Stamp {
  int32_t day = 0;
  int32_t hour = 0;
};

struct Crop : quern::io::Object {
  std::string name;
  int32_t days = 0;
  long price = 0;  // stored in 4 bytes
  float growth = 0;  // version 2 of the crop block

  void write(quern::io::OStream& s) const override;
  void read(quern::io::IStream& s) override;
};

struct Tool : quern::io::Object {
  std::string kind;
  int32_t level = 0;
  void write(quern::io::OStream& s) const override;
  void read(quern::io::IStream& s) override;
};

struct Plot : quern::io::Object {
  Spot spot;
  quern::Ptr<Crop> crop;
  std::vector<std::string> notes;
  std::vector<bool> watered;
  void write(quern::io::OStream& s) const override;
  void read(quern::io::IStream& s) override;
};

struct Farm : quern::io::Object {
  Farm() = default;
  Farm(const Farm&) = delete;
  Farm& operator=(const Farm&) = delete;
  ~Farm() override;

  std::string owner;
  quern::io::int64 coins = 0;
  std::vector<quern::Ptr<Plot>> plots;
  std::map<int32_t, boost::shared_ptr<Tool>> tools;
  std::map<std::string, quern::Ptr<Crop>> seed_bag;
  boost::shared_ptr<Tool> favourite;
  std::set<std::string> recipes;
  std::map<std::string, std::map<std::string, Spot>> signs;
  std::list<std::pair<int32_t, std::wstring>> letters;
  // Owned alone: written unique.
  std::unique_ptr<Farm> annex;
  // Blocks the farm owns: raw bytes from the engine allocator, and a stamp from its factory.
  void* memo = nullptr;
  uint32_t memo_size = 0;
  Stamp* stamp = nullptr;

  void write(quern::io::OStream& s) const override;
  void read(quern::io::IStream& s) override;
};

// A farm with something in every field (an annex `depth` levels deep).
std::unique_ptr<Farm> sample_farm(int depth);

}  // namespace fuzz_savable
