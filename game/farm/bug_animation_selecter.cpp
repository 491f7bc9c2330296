/*
 * Loads and keeps eight pictures for each bug type of one animation kind. A first request builds
 * the type's paths, loads the files and hands them to adopt, which ties each picture's frame grid
 * to the property data and stores the set; later requests return the stored set. Pictures loaded
 * elsewhere enter through adopt as well, so both ways end in the same map.
 */
#include "game/farm/bug_animation_selecter.h"

#include <stdexcept>

#include "framework/media/image.h"
#include "game/farm/direction.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace {
// Each direction with the direction whose file it shows: the left-facing ones take their
// right-facing twin's, in the order they are loaded.
constexpr int kLoadOrder[8][2] = {{2, 2}, {5, 5}, {1, 1}, {7, 7}, {3, 3}, {4, 5}, {0, 1}, {6, 7}};
}  // namespace

BugAnimationSelecter::BugAnimationSelecter(const std::string& kind) : kind_(kind) {}

BugAnimationSelecter::~BugAnimationSelecter() {
  // The holders' updaters point into the pictures.
  size_holders_.clear();
}

const std::string& BugAnimationSelecter::image_path(const std::string& type, const std::string& folder,
                                                    int direction) {
  auto found = paths_by_type_.find(type);
  if (found == paths_by_type_.end()) {
    std::vector<std::string> paths;
    for (int d = 0; d < 8; ++d) paths.push_back(picture_path(kind_, folder, d));
    found = paths_by_type_.emplace(type, std::move(paths)).first;
  }
  // A direction outside 0 to 7 makes at throw std::out_of_range.
  return found->second.at(static_cast<size_t>(direction));
}

std::string BugAnimationSelecter::picture_path(const std::string& kind, const std::string& folder, int direction) {
  return "data/bugs/" + folder + "/" + kind + "/" + direction_name(direction);
}

BugAnimationSelecter::Images BugAnimationSelecter::load_images(const std::string& kind, const std::string& folder) {
  Images pictures(8);
  for (const auto& entry : kLoadOrder) {
    const std::string path = picture_path(kind, folder, entry[1]);
    // The slot is entry[0] and the file is that of entry[1]: the pair {4, 5} puts the file of
    // direction 5 in slot 4.
    pictures[static_cast<size_t>(entry[0])] = quern::loom::skin().get_image(path, true);
    if (!pictures[static_cast<size_t>(entry[0])]) throw std::runtime_error("Can't load bug picture: " + path);
  }
  return pictures;
}

const BugAnimationSelecter::Images& BugAnimationSelecter::images(const std::string& type, const std::string& folder) {
  auto found = images_by_type_.find(type);
  if (found != images_by_type_.end()) return found->second;
  image_path(type, folder, 0);  // the paths keep this first call's folder
  return adopt(type, load_images(kind_, folder));
}

const BugAnimationSelecter::Images& BugAnimationSelecter::adopt(const std::string& type, Images pictures) {
  auto found = images_by_type_.find(type);
  if (found != images_by_type_.end()) return found->second;
  namespace qp = quern::properties;
  // Each picture has a holder of its own, as an updater writes to one picture's fields. The
  // pictures must not be null, which load_images ensures by throwing.
  for (const auto& picture : pictures) {
    auto holder = std::make_shared<quern::loom::LoomPropertyHolder>("root/bugs/" + type + "/anims/" + kind_, "bugs");
    picture->mCelRows = holder->property("anim_rows", 1, qp::make_value_updater(&picture->mCelRows));
    picture->mCelColumns = holder->property("anim_cols", 1, qp::make_value_updater(&picture->mCelColumns));
    size_holders_.push_back(holder);
  }
  // Moving the vector leaves the Image objects where they are, so the updaters' pointers stay
  // good, and the map keeps the returned reference valid as more types are added.
  return images_by_type_.emplace(type, std::move(pictures)).first->second;
}

}  // namespace quern::fern_hollow
