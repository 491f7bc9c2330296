// Construction, device set-up with its texture limits, the frame bracket, error reports and
// the release of device resources, on the runtime's adapter profiles.
#include <gtest/gtest.h>

#include "d3d/d3d_fixture.h"
#include "interface_fixture.h"
#include "q/g/d3d/adapter_caps.h"
#include "q/g/d3d/batch_renderer.h"
#include "q/g/d3d/device.h"
#include "quern/quern_test_support.h"

namespace d3d_interface_test {
namespace {

using Loom::TextureLimits;

TEST_F(InterfaceTest, WithoutAnAdapterConstructionCompletesAndNoDeviceOpens) {
  Make(td::builtin_profile("no-adapter"));
  EXPECT_EQ(d3d_->mD3D, nullptr);
  EXPECT_EQ(d3d_->mRefreshRate, 60);
  // A frame lasts 1000 / 60 milliseconds, cut to 16.
  EXPECT_EQ(d3d_->mFrameMillis, 16);
  EXPECT_EQ(d3d_->mDrawDepth, 0);
  EXPECT_EQ(d3d_->GetScreen(), nullptr);
  // Without caps to read, the limits fall to a single size, 64 by 64 with an aspect of 1.
  EXPECT_EQ(TextureLimits.maxWidth, 64);
  EXPECT_EQ(TextureLimits.minHeight, 64);
  EXPECT_EQ(TextureLimits.maxAspect, 1);

  EXPECT_FALSE(d3d_->OpenDevice(MakeWindow(320, 240), true));
  // The open fails before the runtime is asked for a device, even though the window is valid.
  EXPECT_EQ(td::calls("CreateDevice"), 0u);
  EXPECT_EQ(d3d_->GetDevice()->d3d_device(), nullptr);
  // Releasing must also work when no device was ever opened.
  d3d_->ReleaseDevice();
}

TEST_F(InterfaceTest, APerfHudAdapterIsOpenedWithTheReferenceRasterizer) {
  struct Row {
    td::Profile profile;
    uint32_t adapter;
    bool reference;
  };
  // The default profile opens its first adapter without the reference type; the other profile
  // opens the adapter with ordinal 1 as a reference device.
  for (const Row& row : {Row{td::builtin_profile("default"), 0, false}, Row{td::builtin_profile("perfhud"), 1, true}}) {
    SCOPED_TRACE(row.profile.name);
    ASSERT_TRUE(Open(row.profile));
    const quern::g::d3d::Device& device = *d3d_->GetDevice();
    ASSERT_NE(device.adapter_caps(), nullptr);
    EXPECT_EQ(device.adapter_caps()->ordinal, row.adapter);
    EXPECT_EQ(device.kind() == quern::g::d3d::REF, row.reference);
    // Each row needs a new application and window. The application goes first, while its window
    // still exists, and the handle is cleared because it is dead after DestroyWindow.
    app_.reset();
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

TEST_F(InterfaceTest, TextureLimitsFollowTheDeviceCaps) {
  struct Row {
    const char* name;
    td::Profile profile;
    int maxSide, minSide, aspect;
    bool pow2;
  };
  // A side of 4096 is cut to 2048, and a width of 0 falls back to 64 by 64. An aspect of 0 becomes
  // 65536, which no texture can exceed here, as 1024 by 2 reaches only 512. The last row shows
  // that the aspect limit and free sizes pass through unchanged.
  const Row rows[] = {
      {"4096 limits to 2048", td::builtin_profile("default"), 2048, 2, 4096, true},
      {"width 0", td::builtin_profile("max-texture-0"), 64, 64, 1, true},
      {"aspect 0", TextureProfile(1024, 0, true), 1024, 2, 65536, true},
      {"any size", TextureProfile(2048, 8, false), 2048, 2, 8, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(Open(row.profile));
    EXPECT_EQ(TextureLimits.maxWidth, row.maxSide);
    EXPECT_EQ(TextureLimits.maxHeight, row.maxSide);
    EXPECT_EQ(TextureLimits.minWidth, row.minSide);
    EXPECT_EQ(TextureLimits.minHeight, row.minSide);
    EXPECT_EQ(TextureLimits.maxAspect, row.aspect);
    EXPECT_EQ(TextureLimits.pow2Only, row.pow2);
    EXPECT_EQ(TextureLimits.formats, 7u);
    app_.reset();
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

TEST_F(InterfaceTest, TheDisplayRateSetsTheFrameLengthAndARateOfZeroKeepsTheDefault) {
  struct Row {
    UINT rate;
    int expectedRate, expectedMillis;
  };
  // 1000 / 75 is 13.3 and is cut to 13. A rate of 0 cannot be divided by, so 60 and its 16
  // milliseconds stay.
  for (const Row& row : {Row{75, 75, 13}, Row{0, 60, 16}}) {
    SCOPED_TRACE(row.rate);
    ASSERT_TRUE(Open(d3d_test::changed_default([&](td::AdapterProfile& a) { a.desktop.RefreshRate = row.rate; })));
    EXPECT_EQ(d3d_->GetRefreshRate(), row.expectedRate);
    EXPECT_EQ(d3d_->mFrameMillis, row.expectedMillis);
    app_.reset();
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

TEST_F(InterfaceTest, SetUpFitsTheViewportClearsAndPlacesTheScreenImage) {
  struct Row {
    int clientWidth, clientHeight;
    Loom::ScreenRect present;
  };
  // The picture keeps its 4:3 shape and is centred. At 1280 by 720 the height decides: 720 * 4 / 3
  // is 960, leaving 160 on each side. At 800 by 1000 the width decides: 600 rows, with 200 above
  // and below.
  const Row rows[] = {
      {800, 600, {0, 0, 800, 600}},
      {1024, 768, {0, 0, 1024, 768}},
      {1280, 720, {160, 0, 960, 720}},
      {800, 1000, {0, 200, 800, 600}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.clientWidth);
    ASSERT_TRUE(Open(td::builtin_profile("default"), row.clientWidth, row.clientHeight));
    EXPECT_EQ(d3d_->mClientWidth, row.clientWidth);
    const td::DeviceSnapshot state = td::snapshot(d3d_->GetDevice()->d3d_device());
    // The viewport covers the whole client area, including the bars around the picture.
    EXPECT_EQ(state.viewport.Width, DWORD(row.clientWidth));
    EXPECT_EQ(state.viewport.Height, DWORD(row.clientHeight));
    EXPECT_EQ(state.viewport.MaxZ, 1.0f);
    EXPECT_EQ(td::calls("Clear"), 1u);
    Loom::D3dScreenImage* screen = d3d_->GetScreen();
    ASSERT_NE(screen, nullptr);
    // The screen image stays 800 by 600 whatever the client size; only its place in the window
    // changes.
    EXPECT_EQ(screen->GetWidth(), 800);
    EXPECT_EQ(screen->GetHeight(), 600);
    const Loom::ScreenRect p = d3d_->GetWindowRect();
    EXPECT_EQ(p.x, row.present.x);
    EXPECT_EQ(p.y, row.present.y);
    EXPECT_EQ(p.width, row.present.width);
    EXPECT_EQ(p.height, row.present.height);
    app_.reset();
    DestroyWindow(window_);
    window_ = nullptr;
    // The counters run on across devices, so they are reset for the next row's check of a single
    // Clear.
    td::reset_calls();
  }
}

TEST_F(InterfaceTest, ReopeningReplacesTheScreenImage) {
  ASSERT_TRUE(Open(td::builtin_profile("default")));
  d3d_->ReleaseDevice();
  // The window is reused, but the release gave up the device, so a second one is created and a new
  // screen image comes with it.
  ASSERT_TRUE(d3d_->OpenDevice(window_, true));
  EXPECT_EQ(d3d_->GetScreen()->GetWidth(), 800);
  EXPECT_EQ(td::calls("CreateDevice"), 2u);
}

TEST_F(InterfaceTest, CheckDXErrorReportsOnlyFailures) {
  ASSERT_TRUE(Open(td::builtin_profile("default")));
  // S_FALSE is a success code although it is not S_OK, so the check has to test for failure and
  // not for equality with S_OK. A return of true means that an error was reported.
  std::string log = quern_test::main_log_text_of([&] { EXPECT_FALSE(d3d_->CheckDXError(S_FALSE, "Lock Texture")); });
  EXPECT_EQ(log.find("CheckDXError"), std::string::npos);
  EXPECT_EQ(RuntimeError(), "");

  log = quern_test::main_log_text_of([&] { EXPECT_TRUE(d3d_->CheckDXError(D3DERR_INVALIDCALL, "Lock Texture")); });
  EXPECT_EQ(RuntimeError(), "Lock Texture: D3DERR_INVALIDCALL");
  EXPECT_NE(log.find("CheckDXError"), std::string::npos) << log;
  EXPECT_NE(log.find("Lock Texture: D3DERR_INVALIDCALL"), std::string::npos) << log;

  EXPECT_TRUE(d3d_->CheckDXError(D3DERR_NOTAVAILABLE, ""));
  // An empty label still leaves the separator in front of the code.
  EXPECT_EQ(RuntimeError(), ": D3DERR_NOTAVAILABLE");
}

TEST_F(InterfaceTest, AFailedDisplayModeQueryIsReportedAndTheDeviceDoesNotOpen) {
  Make(td::builtin_profile("default"));
  ASSERT_NE(MakeWindow(800, 600), nullptr);
  // The failure is injected after construction, so it strikes the query made while opening.
  td::inject("GetAdapterDisplayMode", D3DERR_NOTAVAILABLE);
  EXPECT_FALSE(d3d_->OpenDevice(window_, true));
  EXPECT_EQ(RuntimeError(), ": D3DERR_NOTAVAILABLE");
  EXPECT_EQ(d3d_->GetScreen(), nullptr);
}

TEST_F(InterfaceTest, NestedBracketsMakeOneScene) {
  ASSERT_TRUE(Open(td::builtin_profile("default")));
  IDirect3DDevice9* device = d3d_->GetDevice()->d3d_device();
  d3d_->BeginDrawing();
  // The second level only raises the depth; the scene and the batch were begun by the first.
  d3d_->BeginDrawing();
  EXPECT_EQ(td::calls("BeginScene"), 1u);
  EXPECT_TRUE(td::snapshot(device).in_scene);
  EXPECT_TRUE(d3d_->GetBatch().begun());
  d3d_->EndDrawing();
  // The inner end lowers the depth and leaves scene and batch open, so outer drawing can go on.
  EXPECT_EQ(td::calls("EndScene"), 0u);
  EXPECT_TRUE(d3d_->GetBatch().begun());
  d3d_->EndDrawing();
  EXPECT_EQ(td::calls("EndScene"), 1u);
  EXPECT_FALSE(d3d_->GetBatch().begun());
  EXPECT_FALSE(td::snapshot(device).in_scene);

  // Releasing the device closes an open level.
  d3d_->BeginDrawing();
  d3d_->ReleaseDevice();
  EXPECT_EQ(d3d_->mDrawDepth, 0);
  // The first EndScene came from the balanced pair above, the second from the release.
  EXPECT_EQ(td::calls("EndScene"), 2u);
}

// A render-target image as the interface sees it: a memory image over a target texture.
class TargetImage : public Loom::MemoryImage, public Loom::RenderTarget {
public:
  // Takes over the caller's reference without adding one, so cleanup's Release is the matching
  // one. The size is that of the texture the test creates.
  TargetImage(Loom::LoomAppBase* app, IDirect3DTexture9* texture) : MemoryImage(app), mTexture(texture) {
    mWidth = 64;
    mHeight = 32;
  }
  // Cleanup may already have run when the device resources were dropped; the cleared pointer keeps
  // this second call from releasing the texture again.
  ~TargetImage() override { cleanup(); }
  void* GetRenderTargetTexture() override { return mTexture; }
  Loom::MemoryImage& GetTargetImage() override { return *this; }
  void cleanup() override {
    if (mTexture) mTexture->Release();
    mTexture = nullptr;
    ++cleanups;
  }
  IDirect3DTexture9* mTexture;
  int cleanups = 0;
};

TEST_F(InterfaceTest, DroppingDeviceResourcesEmptiesImagesTargetsAndTheScreen) {
  ASSERT_TRUE(Open(td::builtin_profile("default")));
  auto image = MakeImage(app_.get(), 8, 8, [](int x, int y) { return 0xFF000000u | uint32_t(x * 16 + y); });
  ASSERT_TRUE(d3d_->PrepareImageTexture(*image));
  EXPECT_TRUE(d3d_->IsTextured(image.get()));

  // Render targets have to live in the default pool, whose resources must be released before a
  // device can be reset. That is why dropping device resources has to reach the targets too.
  IDirect3DTexture9* texture = d3d_->GetDevice()->create_direct3d_texture(64, 32, D3DFMT_A8R8G8B8, 1,
                                                                          D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
  TargetImage target(app_.get(), texture);
  ASSERT_TRUE(d3d_->PrepareImageTexture(target));
  ASSERT_NE(target.mTextureData, nullptr);
  EXPECT_EQ(target.mTextureData->pieces.size(), 1u);
  // The target's own texture serves as its only piece, with no copy made, and the image fills it,
  // so the coordinates run up to 1.
  EXPECT_EQ(target.mTextureData->pieces[0].texture, texture);
  EXPECT_EQ(target.mTextureData->maxU, 1.0f);
  EXPECT_EQ(target.mTextureData->pieceWidth, 64);
  EXPECT_FALSE(d3d_->IsTextured(&target)) << "render targets are kept apart";
  // Registration is what lets the drop below find the target.
  d3d_->AddRenderTarget(&target);

  d3d_->DropDeviceResources();
  EXPECT_EQ(image->mTextureData, nullptr);
  EXPECT_FALSE(d3d_->IsTextured(image.get()));
  EXPECT_EQ(target.mTextureData, nullptr);
  // Read before the target's destructor adds its own call, so this one came from the drop.
  EXPECT_EQ(target.cleanups, 1);
  EXPECT_EQ(target.mTexture, nullptr);
  // The list held the address of a local, so it must not outlive this test's target.
  EXPECT_TRUE(d3d_->mRenderTargets.empty());
}

}  // namespace
}  // namespace d3d_interface_test
