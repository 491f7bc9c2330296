#pragma once
// A frame recorded from the simulated Direct3D 9 device's draw journal, drawn again by Mesa: the
// same vertices (transformed to the screen as the device does), textures in the formats the
// device holds, and the blend, alpha-test, texture-stage and sampler states of every draw.
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/d3d9.h"

namespace bench {

class RecordedFrameGl {
 public:
  virtual ~RecordedFrameGl() = default;
  // The recorded draws over the target as it is, then the frame read back.
  virtual void frame() = 0;
  // Clears the target to transparent black, as a fresh back buffer starts.
  virtual void clear() = 0;
  // The last read-back as ARGB rows from the top.
  virtual std::vector<uint32_t> pixels() = 0;
};

// Null with the reason when no context can be made or a draw uses a state not replayed here.
// The draws' textures must still be alive; `renderer` gets GL_RENDERER.
std::unique_ptr<RecordedFrameGl> make_recorded_frame_gl(const std::vector<platform::testing::d3d::DrawRecord>& draws,
                                                        int width, int height, std::string* renderer,
                                                        std::string* error);

}  // namespace bench
