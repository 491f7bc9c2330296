/*
 * Lists stored names by walking the sorted entry map, so an overridden name appears once.
 */
#include "framework/shell/pak_store.h"
#include "framework/shell/pak_store_impl.h"

std::vector<std::string> PakStore::GetRecordNames() const {
  std::vector<std::string> names;
  names.reserve(impl_->entries.size());
  for (const auto& entry : impl_->entries) names.push_back(entry.second.name);
  return names;
}
