#pragma once
// The bug waves of a farm's location. A wave is a list of groups of bug type names, each group
// followed by a pause; only waves whose key is the farm's pests key play, round and round in
// index order. Bugs arrive one per step at one of two arrival points whose cell is free; the
// pause after a wave runs only while the field has no bugs. The day's weather stretches the
// pauses. The data live under "root/locations/<farm>/bug_arriver" of the common properties,
// bound live, so an edit of a count rebuilds that level.
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "q/math/point2.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io
namespace quern::loom {
class LoomPropertyHolder;
}

namespace quern::fern_hollow {

class Farm;

class BugArriver {
 public:
  struct Group {
    // The names still to deliver.
    std::vector<std::string> bugs;
    float delay = 1.0f;
    // Shared by the copies in play; only the data's own group is written by its updaters.
    std::shared_ptr<quern::loom::LoomPropertyHolder> holder;

    // Version 0, the names, the delay; the holder is not stored.
    void write(io::OStream& out) const;
    void read(io::IStream& in);
  };

  struct Wave {
    std::list<std::shared_ptr<Group>> groups;
    float delay = 1.0f;
    std::string key;
    std::shared_ptr<quern::loom::LoomPropertyHolder> holder;
  };

  // The wave in progress: the groups still to come (the front one delivering) and the pause.
  struct WaveState {
    std::string key;
    std::list<Group> groups;
    float delay = 0.0f;
  };

  explicit BugArriver(Farm* farm);
  ~BugArriver();
  BugArriver(const BugArriver&) = delete;
  BugArriver& operator=(const BugArriver&) = delete;

  // Reads the waves and the arrival points anew; the search position and both keys stay.
  void load();
  // The farm's step while the day runs.
  void update(float seconds);
  // Cuts the front group's pause and the wave pause, so the day goes on at once.
  void start_day();
  void choose_next_wave();

  void set_pests_key(const std::string& key) { pests_key_ = key; }
  const std::string& pests_key() const { return pests_key_; }
  // Every name the waves of the pests key may deliver.
  std::set<std::string> bug_types() const;
  // One of the arrival points at random; (0, 0) when there are none.
  math::Point2<int> random_arrive_position() const;
  int32_t current_wave_index() const { return current_wave_; }
  int32_t groups_done() const { return groups_done_; }
  int32_t next_wave() const { return next_wave_; }
  const std::vector<std::shared_ptr<Wave>>& waves() const { return waves_; }
  const WaveState& current() const { return current_; }
  const std::vector<math::Point2<int>>& arrive_positions() const { return arrive_positions_; }

  // Version 2 with the wave state's version 1; versions 0 and 1 read with an empty key.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  void clear_();
  void set_waves_count_(int count);
  void set_groups_count_(Wave& wave, int count);
  std::string path_() const;
  float weather_k_() const;

  Farm* farm_;
  std::vector<math::Point2<int>> arrive_positions_;
  std::vector<std::shared_ptr<Wave>> waves_;
  WaveState current_;
  int32_t next_wave_ = 0;
  int32_t current_wave_ = 0;
  int32_t groups_done_ = 0;
  std::string pests_key_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> holder_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> positions_holder_;
};

}  // namespace quern::fern_hollow
