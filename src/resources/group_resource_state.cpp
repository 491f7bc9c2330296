// The state file: load times and what each group needed, as plain little-endian values.
#include "q/file.h"
#include "q/io/file_stream.h"
#include "q/io/io_block.h"
#include "q/log.h"
#include "q/resources/group_resource_manager.h"
#include "src/resources/group_locks.h"

namespace quern {
namespace resources {
namespace {

const io::IoBlock kVersionBlock("grm_version", 1);
const io::IoBlock kGroupBlock("grm_group", 1);
const io::IoBlock kDescBlock("grm_group_resource_desc", 0);

// Entries are read one by one, so a damaged count ends at the end of the data instead of
// reserving its size; what was read before stays.
void read_times(io::IStream& in, std::map<std::string, uint64_t>& times) {
  times.clear();
  uint32_t count = 0;
  in.read_int32(&count);
  for (uint32_t i = 0; i < count && in.good(); ++i) {
    std::string key;
    io::uint64 ms = 0;
    in.read_string(key);
    in.read_int64(&ms);
    if (!in.good()) return;
    times[key] = ms;
  }
}

void write_times(io::OStream& out, const std::map<std::string, uint64_t>& times) {
  const uint32_t count = static_cast<uint32_t>(times.size());
  out.write_int32(&count);
  for (const auto& entry : times) {
    const io::uint64 ms = entry.second;
    out.write_string(entry.first);
    out.write_int64(&ms);
  }
}

// Null when the data ended inside the group.
std::shared_ptr<Group> read_group(io::IStream& in) {
  const int version = kGroupBlock.read_version(in);
  std::string name;
  in.read_string(name);
  if (!in.good()) return nullptr;
  auto group = std::make_shared<Group>(name);
  uint32_t count = 0;
  in.read_int32(&count);
  for (uint32_t i = 0; i < count && in.good(); ++i) {
    kDescBlock.read_version(in);
    std::string type, resource, options;
    in.read_string(type);
    in.read_string(resource);
    in.read_string(options);
    if (!in.good()) return nullptr;
    group->resources.insert(GroupResourceDesc(type, resource, options));
  }
  if (version > 0) read_times(in, group->delays);
  return in.good() ? group : nullptr;
}

}  // namespace

void GroupResourceManager::load_state(const std::string& path) {
  io::IFStream in;
  in.set_flags(io::Stream::raw);
  in.open(path.c_str(), 0, 0);
  if (!in.good()) return;
  int32_t version = 0;
  if (kVersionBlock.read_version(in) > 0) in.read_int32(&version);
  if (version != state_version) return;
  read_times(in, previous_load_times);
  groups.clear();
  uint32_t count = 0;
  in.read_int32(&count);
  for (uint32_t i = 0; i < count && in.good(); ++i) {
    std::string name;
    in.read_string(name);
    if (!in.good()) break;
    std::shared_ptr<Group> group = read_group(in);
    if (!group) break;
    groups[name] = group;
  }
  // The group of every request is always there.
  all_resources_group = group("#not_load#");
}

void GroupResourceManager::save_state() {
  all_resources_group->clear_resources();
  {
    Exclusive priority(priority_lock);
    Exclusive timing(timing_lock);
    for (const auto& entry : load_times) previous_load_times[entry.first] = entry.second;
  }
  // Written whole beside the file and renamed over it: a full disk keeps the earlier file.
  const bool written = io::write_file_whole(state_path, kFileTruncate, 0, io::Stream::raw, [this](io::OStream& out) {
    kVersionBlock.write_version(out);
    out.write_int32(&state_version);
    write_times(out, previous_load_times);
    const uint32_t count = static_cast<uint32_t>(groups.size());
    out.write_int32(&count);
    for (const auto& entry : groups) {
      Group& group = *entry.second;
      out.write_string(entry.first);
      kGroupBlock.write_version(out);
      out.write_string(group.name);
      std::lock_guard<std::mutex> guard(group.lock);
      const uint32_t resources = static_cast<uint32_t>(group.resources.size());
      out.write_int32(&resources);
      for (const GroupResourceDesc& desc : group.resources) {
        kDescBlock.write_version(out);
        out.write_string(desc.type);
        out.write_string(desc.name);
        out.write_string(desc.options);
      }
      write_times(out, group.delays);
    }
  });
  if (!written) log_error.record_named("grm", 0) << "Cannot save resource state file " << state_path << std::endl;
}

}  // namespace resources
}  // namespace quern
