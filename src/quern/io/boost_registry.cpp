#include "q/io/boost_registry.h"

#include <unordered_map>
#include <vector>

namespace quern {
namespace io {
namespace stream {

struct BoostRegistry::Entries {
  std::unordered_map<const void*, Entry> map;
  std::vector<std::shared_ptr<void>> kept;
};

BoostRegistry::BoostRegistry() : entries_(new Entries) {}

BoostRegistry::~BoostRegistry() {
  for (auto& item : entries_->map)
    if (item.second.refs) item.second.refs->release_holder();
}

void BoostRegistry::keep_(std::shared_ptr<void> value) { entries_->kept.push_back(std::move(value)); }

const BoostRegistry::Entry* BoostRegistry::find_(const void* object) const {
  auto it = entries_->map.find(object);
  return it == entries_->map.end() ? nullptr : &it->second;
}

void BoostRegistry::add_(const void* object, const boost::shared_ptr<void>& shared, void* pointer,
                         PtrRefs* refs) {
  if (refs) refs->add_owner();
  Entry& entry = entries_->map[object];
  // A replaced entry goes like the table itself: its object stays with the boost pointers.
  if (entry.refs) entry.refs->release_holder();
  entry = Entry{shared, pointer, refs};
}

}  // namespace stream
}  // namespace io
}  // namespace quern
