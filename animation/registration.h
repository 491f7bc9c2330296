#pragma once
// The factories of the animation classes, under the names animation files store them by. Every
// reader of animation records calls `register_animation_classes` first, so the factories exist
// in every program that reads animations, whatever the linker keeps of static initialisers.
#include <string>
#include <vector>

namespace quern::loom::a3d {

// Makes the 39 factories on the first call, in table order; later calls do nothing.
void register_animation_classes();

// The registered names in registration order: each class's own name, then its older and
// 64-bit names.
const std::vector<std::string>& animation_class_names();

}  // namespace quern::loom::a3d
