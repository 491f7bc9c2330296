#pragma once
// Reading an animation file with its textures and sound list.
#include <memory>
#include <string>
#include <vector>

namespace Loom {
class Image;
}

namespace quern::loom::a3d {

class Animation;

// A new animation read from the file (default loader, the given message mode); null when the
// file cannot be read.
std::shared_ptr<Animation> load_animation(const std::string& path, int message_mode);
// Reads the file again into the existing animation; false when it cannot be read.
bool reload(Animation& animation, const std::string& path, int message_mode);
// The images the animation draws with, in object order, each once; entries may be null.
std::vector<std::shared_ptr<Loom::Image>> textures(const Animation& animation);

}  // namespace quern::loom::a3d
