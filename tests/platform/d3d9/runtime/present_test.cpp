// Present: what the window receives, the rectangles only the copy swap effect takes, and the
// bounded smoke run that saves the last frame and closes the window.
#include <cstdio>
#include <unistd.h>

#include "platform/d3d9/png_file.h"
#include "runtime_fixture.h"
#include "win32/messages.h"

namespace d3d_test {
namespace {

using PresentTest = D3dTest;

// Two devices are made in turn. The first asks for the copy effect and shows part of its back
// buffer, and the second comes from make_device and must refuse the same rectangle while a plain
// present still works.
TEST_F(PresentTest, RectanglesBelongToTheCopySwapEffect) {
  open();
  D3DPRESENT_PARAMETERS p = parameters({32, 16, D3DFMT_X8R8G8B8});
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, device_.out()),
            D3D_OK);
  const D3DRECT right = {16, 0, 32, 16};
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Clear(1, &right, D3DCLEAR_TARGET, 0xFF808000, 1.0f, 0), D3D_OK);
  // The part is 32 - 16 = 16 wide and 12 - 4 = 8 high, so the shown frame must be 16x8. It lies
  // wholly inside the right half that the second Clear coloured, so its first pixel tells whether
  // the left edge was honoured.
  const RECT half = {16, 4, 32, 12};
  ASSERT_EQ(device_->Present(&half, nullptr, nullptr, nullptr), D3D_OK);
  td::Pixels frame;
  ASSERT_TRUE(shown_frame(&frame.width, &frame.height, &frame.argb));
  EXPECT_EQ(frame.width, 16);
  EXPECT_EQ(frame.height, 8);
  EXPECT_EQ(frame.at(0, 0), 0xFF808000u);
  // One pixel too wide: the right edge is 33 on a back buffer 32 wide.
  const RECT outside = {16, 4, 33, 12};
  EXPECT_EQ(device_->Present(&outside, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  // The copy-effect device goes before make_device fills the same device_ member.
  device_.reset();

  make_device({32, 16, D3DFMT_X8R8G8B8});
  EXPECT_EQ(device_->Present(&half, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(PresentTest, AFullScreenFrameGoesToTheWindowWhole) {
  make_device({640, 480, D3DFMT_R5G6B5, false});
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  td::Pixels frame;
  ASSERT_TRUE(shown_frame(&frame.width, &frame.height, &frame.argb));
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 480);
  EXPECT_EQ(frame.at(639, 479), 0xFFFF8200u);  // 0x80 keeps six bits of green: 0x82 shown
  EXPECT_EQ(td::calls("Present"), 1u);
}

TEST_F(PresentTest, ASmokeRunSavesTheLastFrameAndClosesTheWindow) {
  // mkstemp rewrites the six X characters in place, so the path has to be a writable array and not
  // a pointer to a literal.
  char path[] = "/tmp/d3d9-smoke-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The run is set up before the device exists and counts three presents. The two in the loop must
  // leave no WM_CLOSE behind, and the third must post it.
  td::set_smoke(3, path);
  make_device({24, 12, D3DFMT_X8R8G8B8});
  MSG msg;
  for (D3DCOLOR colour : {0xFF111111u, 0xFF222222u}) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  EXPECT_FALSE(PeekMessageW(&msg, window_, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // PM_REMOVE takes the message off the queue, so the check after the later present can find only
  // a new one.
  EXPECT_TRUE(PeekMessageW(&msg, window_, WM_CLOSE, WM_CLOSE, PM_REMOVE));

  std::vector<uint32_t> shot;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::d3d9::read_png(path, &shot, &w, &h));
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 12);
  // The third colour, not one from the loop, shows that the saved frame is the last one.
  EXPECT_EQ(shot[0], 0xFF336699u);
  std::remove(path);

  // Later presents neither write nor close again.
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_FALSE(PeekMessageW(&msg, window_, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

}  // namespace
}  // namespace d3d_test
