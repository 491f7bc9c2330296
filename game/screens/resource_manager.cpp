/*
 * Keeps loaded images and fonts in two-level maps, first by group and then by name, and adds
 * helpers that dress buttons, test pixels and size a control. A request searches the map and loads
 * on a miss under one hold of the lock, so two threads asking for the same name do not both load
 * it. The maps hold shared pointers: removing a group gives up only the cache's share, and
 * pictures still in use elsewhere stay alive.
 */
#include "game/screens/resource_manager.h"

#include "framework/media/image.h"
#include "framework/media/image_font.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget.h"
#include "q/file.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/paths.h"

namespace quern::fern_hollow {

namespace resource_manager_detail {

boost::shared_ptr<ResourceManager>& instance_slot() {
  static boost::shared_ptr<ResourceManager> manager;
  return manager;
}

// Searches with find and not operator[], so a miss leaves no empty group or name behind in the
// cache.
template <class T>
std::shared_ptr<T> cached_resource(std::map<std::string, std::map<std::string, std::shared_ptr<T>>>& cache,
                                   const std::string& group, const std::string& name) {
  auto group_it = cache.find(group);
  if (group_it == cache.end()) return nullptr;
  auto it = group_it->second.find(name);
  return it == group_it->second.end() ? nullptr : it->second;
}

}  // namespace resource_manager_detail

ResourceManager* ResourceManager::instance() {
  boost::shared_ptr<ResourceManager>& manager = resource_manager_detail::instance_slot();
  if (!manager) manager.reset(new ResourceManager);
  return manager.get();
}

// Unlike instance(), this creates nothing: the pointer is empty until an instance has been made or
// set.
boost::shared_ptr<ResourceManager> ResourceManager::instance_shared() { return resource_manager_detail::instance_slot(); }

void ResourceManager::set_instance(const boost::shared_ptr<ResourceManager>& manager) {
  resource_manager_detail::instance_slot() = manager;
}

// Looks again on each call until an application exists, then keeps that pointer. Both callers hold
// lock_, which also guards this field.
Loom::LoomAppBase* ResourceManager::app_() {
  if (!app_pointer_) app_pointer_ = Loom::CurrentApp;
  return app_pointer_;
}

std::shared_ptr<Loom::Image> ResourceManager::get_image(const std::string& group, const std::string& name) {
  if (name.empty()) return nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  Loom::LoomAppBase* app = app_();
  if (!app) return nullptr;
  if (auto cached = resource_manager_detail::cached_resource(images_, group, name)) return cached;
  std::shared_ptr<Loom::Image> image = app->LookupImageChecked(name, nullptr);
  if (image) images_[group][name] = image;
  return image;
}

std::shared_ptr<Loom::Font> ResourceManager::get_font(const std::string& group, const std::string& name) {
  if (name.empty()) return nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  Loom::LoomAppBase* app = app_();
  // Asked before the cache on each request, so a skin font with this id wins even over an image
  // font cached earlier under the same name.
  if (auto skin_font = quern::loom::skin().find_font(name)) return skin_font;
  const std::string local_path = quern::loom::resource_local_path(name);
  if (auto cached = resource_manager_detail::cached_resource(fonts_, group, name)) return cached;
  // Only the file to read varies; the cache key stays the requested name, so the next request
  // finds the font whichever file it came from.
  const std::string& file = quern::file_exists(local_path) ? local_path : name;
  auto font = std::make_shared<Loom::ImageFont>(app, file);
  fonts_[group][name] = font;
  return font;
}

void ResourceManager::remove_group(const std::string& group) {
  std::lock_guard<std::mutex> hold(lock_);
  images_.erase(group);
  fonts_.erase(group);
}

void ResourceManager::clear() {
  std::lock_guard<std::mutex> hold(lock_);
  images_.clear();
  fonts_.clear();
}

void set_button_images(quern::loom::ImagePushButton& button, const std::string& group, const std::string& base) {
  ResourceManager* manager = ResourceManager::instance();
  std::shared_ptr<Loom::Image> normal = manager->get_image(group, base + "_normal");
  if (!normal) normal = manager->get_image(group, base);
  std::shared_ptr<Loom::Image> active = manager->get_image(group, base + "_active");
  std::shared_ptr<Loom::Image> selected = manager->get_image(group, base + "_selected");
  std::shared_ptr<Loom::Image> disabled = manager->get_image(group, base + "_disabled");
  button.set_normal_image(normal);
  button.set_active_image(active ? active : normal);
  button.set_selected_image(selected ? selected : normal);
  button.set_disabled_image(disabled ? disabled : normal);
  // Clicks land only on the drawn part of the button.
  quern::loom::Control& control = button;
  // A memory image serves as the mask without a copy; the captured pointer keeps its pixels alive.
  // Any other kind goes through the copying call.
  if (auto pixels = std::dynamic_pointer_cast<Loom::MemoryImage>(normal)) {
    control.set_input_mask(boost::shared_ptr<Loom::MemoryImage>(pixels.get(), [pixels](Loom::MemoryImage*) {}));
  } else {
    control.set_input_mask_copy(normal.get());
  }
}

bool is_transparent_point(Loom::MemoryImage* image, const math::Point2<unsigned>& point) {
  if (point.x >= static_cast<unsigned>(image->GetWidth()) || point.y >= static_cast<unsigned>(image->GetHeight()))
    return true;
  // Pixels lie row by row: in a picture 10 wide, point (3, 2) is at index 23. Alpha is the top
  // byte, so 0xFEFFFFFF still counts as transparent and 0xFF000000 as opaque.
  const uint32_t pixel = image->GetBits()[point.y * static_cast<unsigned>(image->GetWidth()) + point.x];
  return pixel < 0xFF000000u;
}

// Both edges start at zero, so a control without children becomes 0 by 0. A child at x 10 with
// width 30 asks for a width of 40.
void fit_to_children(quern::loom::Control& control) {
  int right = 0;
  int bottom = 0;
  for (Loom::Widget* child : control.widget()->GetChildren()) {
    right = std::max(right, child->mX + child->mWidth);
    bottom = std::max(bottom, child->mY + child->mHeight);
  }
  control.set_dimensions(math::Dimensions2<int>(right, bottom));
}

}  // namespace quern::fern_hollow
