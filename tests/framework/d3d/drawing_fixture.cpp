/*
 * Opens the default device with empty records and turns what it drew into values a test can
 * compare. Vertices come from the draw journal, pictures from the back buffer or the presented
 * frame. Both kinds of picture end up as td::Pixels, so one golden comparison serves them.
 */
#include "drawing_fixture.h"

#include "../../platform/d3d9/golden.h"
#include "q/g/d3d/device.h"

namespace d3d_interface_test {

void DrawingTest::OpenScreen(int clientWidth, int clientHeight) {
  ASSERT_TRUE(Open(td::builtin_profile("default"), clientWidth, clientHeight));
  // Clearing comes after the open, so nothing recorded during set-up counts as the test's own.
  td::clear_journal();
  td::reset_calls();
}

td::Pixels DrawingTest::BackBuffer() {
  td::Pixels pixels;
  EXPECT_TRUE(td::back_buffer(d3d_->GetDevice()->d3d_device(), &pixels));
  return pixels;
}

platform::window::headless::Frame DrawingTest::LastFrame() {
  platform::window::headless::Frame frame;
  EXPECT_TRUE(platform::window::headless::last_frame(window_, &frame));
  return frame;
}

std::vector<td::DrawRecord> DrawingTest::Draws() { return td::journal(); }

float VertexX(const td::DrawRecord& r, UINT i) { return r.vertex_float(i, 0); }
float VertexY(const td::DrawRecord& r, UINT i) { return r.vertex_float(i, 4); }
// Offsets are in bytes: the texture coordinates start 24 bytes into the vertex.
float VertexU(const td::DrawRecord& r, UINT i) { return r.vertex_float(i, 24); }
float VertexV(const td::DrawRecord& r, UINT i) { return r.vertex_float(i, 28); }

uint32_t Pattern(int x, int y) {
  // Pattern(3, 2) is 0xFF151A40, from 21 and 26. Both factors are odd, so a channel repeats only
  // after 256 steps.
  return 0xFF000000u | uint32_t(x * 7 & 0xFF) << 16 | uint32_t(y * 13 & 0xFF) << 8 | 0x40;
}

std::unique_ptr<Loom::MemoryImage> ExactImage(Loom::LoomAppBase* app, int width, int height) {
  auto image = MakeImage(app, width, height, Pattern);
  image->mTextureFlags = Loom::TEXTURE_NO_565;
  return image;
}

td::Pixels Cropped(const td::Pixels& pixels, int x, int y, int width, int height) {
  td::Pixels out;
  out.width = width;
  out.height = height;
  for (int row = y; row < y + height; ++row)
    for (int column = x; column < x + width; ++column) out.argb.push_back(pixels.at(column, row));
  return out;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const td::Pixels& pixels) {
  return d3d9_golden::matches_golden(FH_FRAMEWORK_D3D_GOLDENS, name, pixels, false);
}

td::Pixels FromFrame(const platform::window::headless::Frame& frame) {
  td::Pixels pixels;
  pixels.width = frame.width;
  pixels.height = frame.height;
  pixels.argb = frame.pixels;
  // Alpha is forced to opaque, so a comparison rests on colour alone.
  for (uint32_t& p : pixels.argb) p |= 0xFF000000u;
  return pixels;
}

}  // namespace d3d_interface_test
