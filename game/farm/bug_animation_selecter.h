#pragma once
// The pictures of one bug animation kind ("move", "stand", ...), loaded once per bug type and
// shared by every bug of that type. Only the five right-facing files exist on disk: the three
// left-facing directions load their twin's file as a picture of their own, which the bug draws
// mirrored. The frame grid of a type ("anim_rows", "anim_cols") lives in the pictures, so it
// stays live through the holders kept here.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Loom {
class Image;
}
namespace quern::loom {
class LoomPropertyHolder;
}

namespace quern::fern_hollow {

class BugAnimationSelecter {
 public:
  using Images = std::vector<std::shared_ptr<Loom::Image>>;

  explicit BugAnimationSelecter(const std::string& kind);
  ~BugAnimationSelecter();
  BugAnimationSelecter(const BugAnimationSelecter&) = delete;
  BugAnimationSelecter& operator=(const BugAnimationSelecter&) = delete;

  const std::string& kind() const { return kind_; }
  // The eight pictures by direction code. The first call for a type loads them (the folder of
  // that call wins); a picture the skin cannot give throws, and nothing is kept for the type.
  const Images& images(const std::string& type, const std::string& folder);
  // The eight pictures of a kind's folder, loaded without touching any cache or property holder,
  // so a loader thread may call it; throws like `images`.
  static Images load_images(const std::string& kind, const std::string& folder);
  // Keeps pictures loaded elsewhere for the type, with their frame-table holders (main thread);
  // a type kept already keeps its own.
  const Images& adopt(const std::string& type, Images pictures);
  bool has_type(const std::string& type) const { return images_by_type_.count(type) != 0; }
  // "data/bugs/<folder>/<kind>/<direction name>", built for all eight directions on the
  // type's first call.
  const std::string& image_path(const std::string& type, const std::string& folder, int direction);
  static std::string picture_path(const std::string& kind, const std::string& folder, int direction);

 private:
  std::string kind_;
  std::map<std::string, Images> images_by_type_;
  std::map<std::string, std::vector<std::string>> paths_by_type_;
  // After the pictures: their updaters write into them.
  std::list<std::shared_ptr<quern::loom::LoomPropertyHolder>> size_holders_;
};

}  // namespace quern::fern_hollow
