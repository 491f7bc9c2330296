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
class AnimationLoaderBase;

// Reads the file (archives first, then the disk) into the animation, loads its textures through
// the loader and finds the sound files of the list beside it. False when the file is missing or
// cannot be opened; a damaged file throws the stream's failure. Missing textures, sound files or
// sound list are no error.
bool load(Animation& animation, const std::string& path, int message_mode, AnimationLoaderBase& loader);
// A new animation read from the file; null when `load` answers false.
std::shared_ptr<Animation> load_animation(const std::string& path, int message_mode, AnimationLoaderBase& loader);
// The same with the default loader.
std::shared_ptr<Animation> load_animation(const std::string& path, int message_mode);
// Reads the file again into the existing animation with the default loader, so every holder sees
// the new content; false when it cannot be read.
bool reload(Animation& animation, const std::string& path, int message_mode);
// The images the animation draws with: every map's texture and frame images, in object order,
// each once and never null.
std::vector<std::shared_ptr<Loom::Image>> textures(const Animation& animation);

}  // namespace quern::loom::a3d
