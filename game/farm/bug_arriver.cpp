/*
 * Turns the wave tables kept in the properties into bugs placed on the farm step by step. load()
 * binds the tables and builds waves_, choose_next_wave() copies the groups of one matching wave
 * into current_, and update() uses that copy up name by name through the farm's init_bug(). The
 * tables stay whole because play touches only the copy, which is also what write() stores. read()
 * calls load() first and then lays the saved progress over the fresh tables.
 */
#include "game/farm/saved_values.h"
#include "game/farm/bug_arriver.h"

#include "game/farm/farm.h"
#include "q/split_list.h"
#include "game/progress/game.h"
#include "platform/include/platform/crt.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/position_on_window_selecter.h"
#include "src/quern/loom/properties/value_text.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace {
constexpr int32_t kArriverRecordVersion = 2;
constexpr int32_t kWaveStateVersion = 1;
constexpr int32_t kWaveGroupVersion = 0;

std::shared_ptr<quern::loom::LoomPropertyHolder> common_holder(const std::string& path) {
  return std::make_shared<quern::loom::LoomPropertyHolder>(path, quern::loom::kCommonPropertyManagerId);
}

// An attached holder has run the updater with the stored value already; an unattached one
// only answers the default, which the setter then takes here.
template <class Setter>
void apply_count(const quern::loom::LoomPropertyHolder& holder, int count, Setter setter) {
  if (!holder.properties()) setter(count);
}
}  // namespace

void BugArriver::Group::write(io::OStream& out) const {
  out << kWaveGroupVersion;
  io::write_element(out, bugs);
  out << delay;
}

void BugArriver::Group::read(io::IStream& in) {
  int32_t version = 0;
  in >> version;
  io::read_element(in, bugs);
  in >> delay;
  saved::time(delay, "bug group delay");
}

BugArriver::BugArriver(Farm* farm) : farm_(farm) {}

BugArriver::~BugArriver() = default;

std::string BugArriver::path_() const { return "root/locations/" + farm_->name() + "/bug_arriver"; }

void BugArriver::clear_() {
  waves_.clear();
  current_.groups.clear();
  current_.delay = 0.0f;
  arrive_positions_.clear();
  current_wave_ = 0;
  groups_done_ = 0;
}

void BugArriver::load() {
  namespace qp = quern::properties;
  // The old holders go before clear_(), because the updaters of positions_holder_ were given
  // addresses of elements of arrive_positions_.
  holder_.reset();
  positions_holder_.reset();
  holder_ = std::make_unique<quern::loom::LoomPropertyHolder>(path_(), quern::loom::kCommonPropertyManagerId);
  positions_holder_ = std::make_unique<quern::loom::LoomPropertyHolder>(path_() + "/arrive_positions",
                                                                        quern::loom::kCommonPropertyManagerId);
  clear_();
  const int count = holder_->property(
      "waves_count", 1, qp::make_property_value_updater<int>([this](int n) { set_waves_count_(n); }));
  apply_count(*holder_, count, [this](int n) { set_waves_count_(n); });

  // Both elements must exist before their addresses go to the updaters below, and the vector must
  // not grow while positions_holder_ lives, or those addresses would dangle.
  arrive_positions_.assign(2, math::Point2<int>(0, 0));
  const std::string positions_path = path_() + "/arrive_positions";
  if (quern::loom::ValueSelecterRegistry* registry = quern::loom::value_selecter_registry()) {
    auto& choices = (*registry)[positions_path];
    for (const char* name : {"pos_1", "pos_2"})
      choices[name] = quern::loom::make_position_on_window_selecter(math::Point2<int>(0, 0), "", true);
  }
  arrive_positions_[0] =
      positions_holder_->property("pos_1", arrive_positions_[0], qp::make_value_updater(&arrive_positions_[0]));
  arrive_positions_[1] =
      positions_holder_->property("pos_2", arrive_positions_[1], qp::make_value_updater(&arrive_positions_[1]));
}

// Builds the whole wave table again from nothing, with paths numbered from 1, so a count of 0 or
// less leaves it empty. A wave in play goes on from its copy in current_.
void BugArriver::set_waves_count_(int count) {
  namespace qp = quern::properties;
  waves_.clear();
  for (int i = 1; i <= count; ++i) {
    auto wave = std::make_shared<Wave>();
    // The updaters take a raw pointer, since the wave owns the holder they are registered with,
    // and a shared pointer in them would keep the wave alive through its own holder.
    Wave* raw = wave.get();
    wave->holder = common_holder(path_() + "/waves/wave." + quern::properties::index_to_string(i));
    waves_.push_back(wave);
    wave->key = wave->holder->property_text("key", "", qp::make_value_updater(&raw->key));
    wave->delay = wave->holder->property("delay", 1.0f, qp::make_value_updater(&raw->delay));
    const int groups = wave->holder->property(
        "groups_count", 1, qp::make_property_value_updater<int>([this, raw](int n) { set_groups_count_(*raw, n); }));
    apply_count(*wave->holder, groups, [this, raw](int n) { set_groups_count_(*raw, n); });
  }
}

void BugArriver::set_groups_count_(Wave& wave, int count) {
  namespace qp = quern::properties;
  wave.groups.clear();
  const std::string wave_path = wave.holder->name();
  for (int j = 1; j <= count; ++j) {
    auto group = std::make_shared<Group>();
    Group* raw = group.get();
    group->holder = common_holder(wave_path + "/group." + quern::properties::index_to_string(j));
    wave.groups.push_back(group);
    const std::string names = group->holder->property_text(
        "bugs", "", qp::make_property_value_updater<const std::string&>(
                        [raw](const std::string& text) { split_list(raw->bugs, text); }));
    // An unattached holder has not run the updater, so the returned text is split here too.
    split_list(group->bugs, names);
    group->delay = group->holder->property("delay", 1.0f, qp::make_value_updater(&raw->delay));
  }
}

float BugArriver::weather_k_() const {
  return farm_->game()->weather_coefficients().bug_arrive_k(farm_->weather_kind());
}

math::Point2<int> BugArriver::random_arrive_position() const {
  if (arrive_positions_.empty()) return math::Point2<int>(0, 0);
  return arrive_positions_[static_cast<size_t>(platform::crt::rand()) % arrive_positions_.size()];
}

void BugArriver::update(float seconds) {
  // A new pests key drops the rest of the old wave. During play current_.key changes only when
  // choose_next_wave() finds a match, so with no wave for the new key this branch is taken on each
  // step.
  if (current_.key != pests_key_) {
    current_.groups.clear();
    current_.delay = 0.0f;
  }
  if (current_.groups.empty()) {
    if (farm_->has_bugs()) return;
    current_.delay -= seconds;
    if (current_.delay <= 0.0f) choose_next_wave();
    return;
  }
  Group& group = current_.groups.front();
  if (group.bugs.empty()) {
    group.delay -= seconds;
    if (group.delay <= 0.0f) {
      current_.groups.pop_front();
      ++groups_done_;
    }
    return;
  }
  const math::Point2<int> point = random_arrive_position();
  WayMap& grid = farm_->way_map();
  if (grid.is_free(grid.cell_at(point.x, point.y))) {
    const size_t index = static_cast<size_t>(platform::crt::rand()) % group.bugs.size();
    // Used up even when the farm cannot make the bug.
    const std::string name = group.bugs[index];
    group.bugs.erase(group.bugs.begin() + static_cast<std::ptrdiff_t>(index));
    farm_->init_bug(name, point);
  }
  // The list is empty here only on the step that took the last name, so the weather scales a pause
  // once: 4 seconds at a factor of 1.5 become 6. A group listed without names skips this and keeps
  // its plain delay.
  if (group.bugs.empty()) group.delay *= weather_k_();
}

// Looks at each wave at most once, starting at next_wave_. With 3 waves and next_wave_ at 2 it
// tries 2, 0, 1; if wave 0 is the first to match, next_wave_ is left at 1.
void BugArriver::choose_next_wave() {
  const int32_t n = static_cast<int32_t>(waves_.size());
  if (n == 0) return;
  current_wave_ = -1;
  for (int32_t tried = 0; tried < n; ++tried) {
    if (next_wave_ >= n) next_wave_ = 0;
    const int32_t candidate = next_wave_++;
    if (waves_[static_cast<size_t>(candidate)]->key == pests_key_) {
      current_wave_ = candidate;
      break;
    }
  }
  if (current_wave_ < 0) return;
  const Wave& wave = *waves_[static_cast<size_t>(current_wave_)];
  current_.key = wave.key;
  current_.groups.clear();
  for (const auto& group : wave.groups) current_.groups.push_back(*group);
  groups_done_ = 0;
  current_.delay = wave.delay * weather_k_();
}

void BugArriver::start_day() {
  // A front group that still has names loses its later pause too, as 0 times the weather factor
  // stays 0.
  if (!current_.groups.empty()) current_.groups.front().delay = 0.0f;
  current_.delay = 0.0f;
}

// Collects from the tables and not from current_, so names already delivered count as well.
std::set<std::string> BugArriver::bug_types() const {
  std::set<std::string> types;
  for (const auto& wave : waves_) {
    if (wave->key != pests_key_) continue;
    for (const auto& group : wave->groups) types.insert(group->bugs.begin(), group->bugs.end());
  }
  return types;
}

void BugArriver::write(io::OStream& out) const {
  out << kArriverRecordVersion << kWaveStateVersion;
  io::write_element(out, current_.groups);
  out << current_.delay << current_.key << next_wave_ << pests_key_ << groups_done_ << current_wave_;
}

void BugArriver::read(io::IStream& in) {
  // load() resets the counters through clear_(), so it must run before the fields are read; for
  // older records groups_done_ and current_wave_ keep those zeros.
  load();
  int32_t version = 0;
  int32_t state_version = 0;
  in >> version >> state_version;
  io::read_element(in, current_.groups);
  in >> current_.delay;
  if (state_version > 0) in >> current_.key;
  in >> next_wave_;
  pests_key_.clear();
  if (version > 1) in >> pests_key_ >> groups_done_ >> current_wave_;
  saved::time(current_.delay, "bug wave delay");
  // The next wave wraps to the first past the table's end, never below it.
  saved::in_range<int32_t>(next_wave_, 0, INT32_MAX, "next bug wave");
  // -1 is allowed because choose_next_wave() stores it when no key matches.
  saved::in_range<int32_t>(current_wave_, -1, INT32_MAX, "current bug wave");
  saved::in_range<int32_t>(groups_done_, 0, INT32_MAX, "bug groups done");
}

}  // namespace quern::fern_hollow
