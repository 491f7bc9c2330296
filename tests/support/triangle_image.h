#pragma once
// A recording image that also keeps the textured triangles it is given and their draw modes.
#include <vector>

#include "support/recording_image.h"

namespace test_support {

class TriangleImage : public RecordingImage {
public:
  using RecordingImage::RecordingImage;
  void BlitTriangles(Image* src, const Loom::TriVertex (*t)[3], int count, const Loom::Rect& clip,
                     const Loom::Color& c, int mode, float tx, float ty, bool blend) override {
    RecordingImage::BlitTriangles(src, t, count, clip, c, mode, tx, ty, blend);
    for (int i = 0; i < count; ++i) triangles.push_back({t[i][0], t[i][1], t[i][2]});
    modes.push_back(mode);
  }

  std::vector<std::vector<Loom::TriVertex>> triangles;
  std::vector<int> modes;
};

}  // namespace test_support
