#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/core/fs_internal.h"
#include "platform/text.h"

namespace platform::fs {

namespace {

// A long name's stand-in, as the disk would spell it, and the name it stands for.
struct StandIn {
  std::string stand_in;
  std::string name;
};

// A folder's names grouped by their folded form, each group in byte order; the long names' stand-ins
// apart, so that one leads only to the name it stands for.
struct Listing {
  struct timespec mtime;
  std::unordered_map<std::u16string, std::vector<std::string>> by_fold;
  std::unordered_map<std::u16string, std::vector<StandIn>> stand_ins_by_fold;
};

struct Cache {
  std::mutex lock;
  std::unordered_map<std::string, std::shared_ptr<const Listing>> listings;
  std::set<std::string> warned;
};

Cache& cache() {
  static Cache* c = new Cache;  // outlives static destructors that may still touch files
  return *c;
}

constexpr size_t kMaxListings = 256;

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A listing read within a couple of seconds of the folder's last change could miss a change made
// in the same clock tick, which would leave the change time equal: such listings are not kept.
bool settled(const struct timespec& mtime) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - mtime.tv_sec > 2;
}

}  // namespace

namespace detail {

bool names_in(const std::string& native, std::vector<std::string>& names) {
  DIR* listing = ::opendir(native.c_str());
  if (!listing) return false;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int error = errno;
  ::closedir(listing);
  errno = error;
  return error == 0;
}

}  // namespace detail

namespace {

std::shared_ptr<const Listing> read_listing(const std::string& dir, const struct timespec& mtime) {
  auto listing = std::make_shared<Listing>();
  listing->mtime = mtime;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return listing;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string alias = detail::name_alias(name);
    if (!alias.empty()) {
      std::string stand_in = native_from_path_name(cp1251_to_utf16(alias));
      const std::u16string key = utf16_fold(native_to_utf16(stand_in));
      listing->stand_ins_by_fold[key].push_back(StandIn{std::move(stand_in), name});
    }
    listing->by_fold[utf16_fold(native_to_utf16(name))].push_back(std::move(name));
  }
  ::closedir(d);
  for (auto& group : listing->by_fold) std::sort(group.second.begin(), group.second.end());
  for (auto& group : listing->stand_ins_by_fold)
    std::sort(group.second.begin(), group.second.end(),
              [](const StandIn& a, const StandIn& b) { return a.stand_in < b.stand_in; });
  return listing;
}

std::shared_ptr<const Listing> listing_of(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  Cache& c = cache();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.listings.find(dir);
    if (it != c.listings.end() && same_time(it->second->mtime, st.st_mtim)) return it->second;
  }
  std::shared_ptr<const Listing> listing = read_listing(dir, st.st_mtim);
  if (settled(st.st_mtim)) {
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.listings.size() >= kMaxListings) c.listings.clear();
    c.listings[dir] = listing;
  }
  return listing;
}

}  // namespace

namespace detail {

std::string find_folded(const std::string& dir, const std::string& name) {
  std::shared_ptr<const Listing> listing = listing_of(dir);
  if (!listing) return std::string();
  const std::u16string key = utf16_fold(native_to_utf16(name));
  auto it = listing->by_fold.find(key);
  if (it != listing->by_fold.end() && std::find(it->second.begin(), it->second.end(), name) != it->second.end())
    return name;
  // A stand-in leads only to the name it stands for: spelt as it is, before another entry's name
  // in another letter case; in another case itself, only where no entry's name matches.
  auto stand_ins = listing->stand_ins_by_fold.find(key);
  if (stand_ins != listing->stand_ins_by_fold.end()) {
    for (const StandIn& s : stand_ins->second)
      if (s.stand_in == name) return s.name;
    if (it == listing->by_fold.end()) return stand_ins->second.front().name;
  }
  if (it == listing->by_fold.end()) return std::string();
  const std::vector<std::string>& names = it->second;
  if (names.size() > 1) {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.warned.insert(join(dir, name)).second) {
      std::fprintf(stderr, "platform: \"%s\" matches %zu names in \"%s\"; using \"%s\"\n",
                   utf16_to_utf8(native_to_utf16(name)).c_str(), names.size(), utf16_to_utf8(native_to_utf16(dir)).c_str(),
                   utf16_to_utf8(native_to_utf16(names.front())).c_str());
    }
  }
  return names.front();
}

}  // namespace detail

void note_changed(const std::string& native_path) {
  const std::string dir = detail::parent_of(native_path);
  Cache& c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  c.listings.erase(dir);
  c.listings.erase(native_path);  // when it was a folder
}

void forget_listings() {
  Cache& c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  c.listings.clear();
}

}  // namespace platform::fs
