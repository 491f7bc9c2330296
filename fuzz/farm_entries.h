#pragma once
// Entries for the farm's records inside a saved game: the whole farm record, one bug, the bug
// waves and the well control (see farm_entries.cpp for the world they are read in).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

bool farm_record(const uint8_t* data, size_t size);
bool bug_record(const uint8_t* data, size_t size);
bool bug_arriver_record(const uint8_t* data, size_t size);
bool well_control_record(const uint8_t* data, size_t size);

std::vector<std::string> farm_record_seeds();
std::vector<std::string> bug_record_seeds();
std::vector<std::string> bug_arriver_record_seeds();
std::vector<std::string> well_control_record_seeds();

// While it lives, the current folder is the data root of the world the farm entries read in
// (made on first use); the previous folder comes back at its end. The saved-game entry reads its
// farms there too.
class FarmWorldScope {
 public:
  FarmWorldScope();
  ~FarmWorldScope();
  FarmWorldScope(const FarmWorldScope&) = delete;
  FarmWorldScope& operator=(const FarmWorldScope&) = delete;

 private:
  std::string previous_;
};

// Saved games of a game with a town and a farm on the location the world has data for.
std::vector<std::string> farm_game_seeds();

}  // namespace fuzz
