#pragma once
// The process-wide texture cache of the animations' maps: a normalised path to the image
// loaded for it, remembered (never kept alive) while somebody holds it.
#include <memory>
#include <string>

namespace Loom {
class Image;
}

namespace quern::loom::a3d {

// Finds the image for an extension-less path; replaceable so loads can come from elsewhere.
class AnimationLoaderBase {
 public:
  virtual ~AnimationLoaderBase() = default;
  // Null when there is none.
  virtual std::shared_ptr<Loom::Image> load_image(const std::string& path) = 0;
};

// Loads through the application's image lookup.
class DefaultAnimationLoader : public AnimationLoaderBase {
 public:
  std::shared_ptr<Loom::Image> load_image(const std::string& path) override;
};

// How a missing texture is reported: a log record, a message box, or nothing.
enum TextureMessageMode { texture_message_log = 0, texture_message_box = 1, texture_message_none = 2 };

// The image loaded for folder + name without extension (both with "/" and lower case): the one
// still held from an earlier call, else the loader's. Null for an empty name or a missing file.
std::shared_ptr<Loom::Image> get_texture(const std::string& name, const std::string& folder,
                                         AnimationLoaderBase& loader, int message_mode);

// Removes every entry under the cache's lock (the application object's shut-down).
void clear_texture_cache();

}  // namespace quern::loom::a3d
