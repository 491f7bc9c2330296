#pragma once
// An animation from the build tool's description, read back from the written file, every object
// given the texture (the loader's part).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "anim_test_support.h"
#include "animation/animation.h"
#include "framework/media/image.h"
#include "tools/a3d/description.h"

namespace anim_test {

inline std::shared_ptr<quern::loom::a3d::Animation> described_animation(const std::string& text,
                                                                        const std::shared_ptr<Loom::Image>& image) {
  std::istringstream in(text);
  Input file(a3d_build::animation_file(a3d_build::parse_description(in)));
  file.stream.read_header();
  auto a = std::make_shared<quern::loom::a3d::Animation>();
  quern::loom::a3d::read_animation(file.stream, *a);
  EXPECT_EQ(file.left(), 0u);
  for (const auto& o : a->objects) o->material().diffuse_map().set_texture(image);
  return a;
}

}  // namespace anim_test
