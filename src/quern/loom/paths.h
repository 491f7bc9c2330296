#pragma once
// The player's data folder and the paths built on it, and the mapping of resource paths to their
// language-specific form. The three base paths are computed once per process, on the first
// set_path_postfix or user_path.
#include <string>

#include "q/resources/resource.h"

namespace quern::loom {

// Company + "/" + product + "/" + publisher. Only the postfix present at the first computation
// counts; a later one is stored but leaves the paths as they are. The product folder is made then,
// except in a guest run.
void set_path_postfix(const std::string& postfix);
// The product path (or, without a postfix, the executable's folder) followed by the relative path.
std::string user_path(const std::string& relative);
// The executable's folder with its trailing separator; empty when it cannot be had.
std::string process_folder();
// "data/" + language id + the path's part after its "data", lower-cased.
std::string resource_local_path(const std::string& path);

// Forgets the computed paths and the postfix; the next computation takes the given folder (with
// its trailing separator) as the executable's. Tests run outside the executable's folder.
void reset_paths(const std::string& process_path);

// Maps "data/..." resource paths into the language's own data folder when one ships.
class PathLocalizer : public quern::resources::PathLocalizer {
 public:
  explicit PathLocalizer(const std::string& language_id);
  std::string localize(const std::string& path) override;

  const std::string& localized_folder() const { return localized_folder_; }

 private:
  std::string language_id_;
  std::string localized_folder_;  // empty when the language has no folder of its own
};

}  // namespace quern::loom
