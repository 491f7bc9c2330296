#include "game/screens/resource_manager.h"

#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"

namespace quern::fern_hollow {

namespace {

boost::shared_ptr<ResourceManager>& resource_manager_instance() {
  static boost::shared_ptr<ResourceManager> manager;
  return manager;
}

}  // namespace

ResourceManager* ResourceManager::instance() {
  boost::shared_ptr<ResourceManager>& manager = resource_manager_instance();
  if (!manager) manager.reset(new ResourceManager);
  return manager.get();
}

boost::shared_ptr<ResourceManager> ResourceManager::instance_shared() { return resource_manager_instance(); }

void ResourceManager::set_instance(const boost::shared_ptr<ResourceManager>& manager) {
  resource_manager_instance() = manager;
}

std::shared_ptr<Loom::Image> ResourceManager::get_image(const std::string& group, const std::string& name) {
  if (name.empty()) return nullptr;
  if (!app_) app_ = Loom::CurrentApp;
  if (!app_) return nullptr;
  auto group_it = images_.find(group);
  if (group_it != images_.end()) {
    auto it = group_it->second.find(name);
    if (it != group_it->second.end()) return it->second;
  }
  std::shared_ptr<Loom::Image> image = app_->LookupImageChecked(name, nullptr);
  if (image) images_[group][name] = image;
  return image;
}

void ResourceManager::remove_group(const std::string& group) { images_.erase(group); }

void ResourceManager::clear() { images_.clear(); }

}  // namespace quern::fern_hollow
