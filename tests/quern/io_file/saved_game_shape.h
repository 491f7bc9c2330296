#pragma once
// A saved game in the shape the game writes one: boost::shared_ptr members (the game holder,
// weapons, one of them also held by the holder), two sets of names; and a hand-made copy of
// its bytes, so that writer and reader cannot share a mistake.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "q/io/containers.h"
#include "q/io/object.h"

namespace saved_game {

struct Tool : quern::io::Object {
  std::string kind;
  int32_t level = 0;

  void write(quern::io::OStream& s) const override;
  void read(quern::io::IStream& s) override;
};

struct Holder : quern::io::Object {
  std::string owner;
  int32_t coins = 0;
  boost::shared_ptr<Tool> favourite;

  void write(quern::io::OStream& s) const override;
  void read(quern::io::IStream& s) override;
};

struct Game {
  boost::shared_ptr<Holder> holder;
  std::vector<boost::shared_ptr<Tool>> weapons;
  std::set<std::string> recipes;
  std::set<std::string> towns;

  void write(quern::io::OStream& s) const;
  void read(quern::io::IStream& s);
};

extern const char kToolName[];
extern const char kHolderName[];

// Ada with 250 coins and her hoe (level 2); weapons: the same hoe, then a rake (level 1);
// recipes "bread" and "pie"; one town, "Millbrook".
Game sample();
// The bytes `sample()` writes, header included.
std::string sample_bytes();

}  // namespace saved_game
