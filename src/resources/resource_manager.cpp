/*
 * Maps type names to loaders and loads a resource through the loader registered for its type,
 * trying a localized path before the plain name.
 */
#include <string>

#include "q/exception.h"
#include "q/resources/resource.h"

namespace quern {
namespace resources {

void ResourceManager::register_loader(const std::string& type, std::shared_ptr<ResourceLoader> loader) {
  loaders[type] = std::move(loader);
}

void ResourceManager::set_path_localizer(PathLocalizer* localizer) {
  // The manager owns the localizer; resetting to the pointer already held would delete it and
  // leave it dangling.
  if (localizer == path_localizer.get()) return;
  path_localizer.reset(localizer);
}

std::shared_ptr<Resource> ResourceManager::do_load(const std::string& type, const std::string& name,
                                                   const std::string& options) {
  auto found = loaders.find(type);
  if (found == loaders.end()) {
    std::string message = "no loader for type" + type;
    // The site is the original one, so reports stay comparable with older logs.
    static const ThrowSite site = {"..\\src\\resources\\ResourceManager", 37,
                                   "quern::resources::ResourceManager::do_load"};
    if (report_unknown_exception_(site, &message)) debug_break_();
    throw message;
  }
  std::shared_ptr<ResourceLoader> loader = found->second;
  std::string path = path_localizer ? path_localizer->localize(name) : name;
  std::shared_ptr<Resource> resource = loader->load(path, options);
  // An empty result from the localized path falls back to the plain name; when both are equal a
  // second load would only repeat the first.
  if (resource->is_empty() && path != name) resource = loader->load(name, options);
  return resource;
}

}  // namespace resources
}  // namespace quern
