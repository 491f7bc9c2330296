#pragma once
// Drawing through the interface onto the screen image, read back from the draw journal, the
// back buffer and the presented frames; pictures are compared with reviewed goldens.
#include "interface_fixture.h"
#include "framework/media/graphics.h"
#include "platform/window/headless.h"

namespace d3d_interface_test {

class DrawingTest : public InterfaceTest {
protected:
  // Opens the default device on a client of that size and clears the journal and counters.
  void OpenScreen(int clientWidth = 800, int clientHeight = 600);
  td::Pixels BackBuffer();
  platform::window::headless::Frame LastFrame();
  // The journal's draws since the last clear.
  std::vector<td::DrawRecord> Draws();
};

// Vertex i of a pre-transformed draw: x, y, u, v.
float VertexX(const td::DrawRecord& r, UINT i);
float VertexY(const td::DrawRecord& r, UINT i);
float VertexU(const td::DrawRecord& r, UINT i);
float VertexV(const td::DrawRecord& r, UINT i);

// An opaque pattern distinct in every texel of a small image, and an image of it kept in
// A8R8G8B8 so the back buffer shows it exactly.
uint32_t Pattern(int x, int y);
std::unique_ptr<Loom::MemoryImage> ExactImage(Loom::LoomAppBase* app, int width, int height);

// Full opacity and no tint: draws show the image's own texels.
inline const Loom::Color kWhite(255, 255, 255, 255);

// The rectangle of the pixels at (x, y), width x height, inside them.
td::Pixels Cropped(const td::Pixels& pixels, int x, int y, int width, int height);

// The golden of that name under the framework's Direct3D goldens.
::testing::AssertionResult MatchesGolden(const std::string& name, const td::Pixels& pixels);
td::Pixels FromFrame(const platform::window::headless::Frame& frame);

}  // namespace d3d_interface_test
