#pragma once
// The game's own cache of pictures and fonts by group and name over the framework's image lookup
// and the skin: one process-wide instance; the first request for a name loads it, later ones
// share it until its group is removed. A loader thread may fill the caches while the main thread
// draws, so every cache access takes the manager's lock.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/shared_ptr.hpp>

#include "q/math/point2.h"

namespace Loom {
class Font;
class Image;
class LoomAppBase;
class MemoryImage;
}  // namespace Loom

namespace quern::loom {
class Control;
class ImagePushButton;
}  // namespace quern::loom

namespace quern::fern_hollow {

class ResourceManager {
 public:
  // Made on the first call.
  static ResourceManager* instance();
  static boost::shared_ptr<ResourceManager> instance_shared();
  // An empty pointer forgets the instance; the next instance() makes a fresh one.
  static void set_instance(const boost::shared_ptr<ResourceManager>& manager);

  // An empty name, or no application yet, gives an empty pointer. A picture that cannot be
  // found is not kept, so a later request looks again.
  std::shared_ptr<Loom::Image> get_image(const std::string& group, const std::string& name);
  // A font of the skin's resources by that id wins and is not kept here; otherwise an image
  // font read from the language's local copy of the descriptor when there is one, else from
  // the name. A descriptor that cannot be read raises the font's error.
  std::shared_ptr<Loom::Font> get_font(const std::string& group, const std::string& name);
  void remove_group(const std::string& group);
  void clear();

 private:
  Loom::LoomAppBase* app_();

  std::mutex lock_;
  std::map<std::string, std::map<std::string, std::shared_ptr<Loom::Image>>> images_;
  std::map<std::string, std::map<std::string, std::shared_ptr<Loom::Font>>> fonts_;
  Loom::LoomAppBase* app_pointer_ = nullptr;
};

// The pictures base + "_normal" (else base), "_active", "_selected" and "_disabled" of the group;
// a missing state shows the normal picture, which is also the button's hit mask.
void set_button_images(quern::loom::ImagePushButton& button, const std::string& group, const std::string& base);

// Outside the picture, or a pixel that is not fully opaque.
bool is_transparent_point(Loom::MemoryImage* image, const math::Point2<unsigned>& point);

// The control grows or shrinks to the furthest right and bottom edges of its children.
void fit_to_children(quern::loom::Control& control);

}  // namespace quern::fern_hollow
