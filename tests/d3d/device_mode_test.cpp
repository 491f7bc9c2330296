// Resolving device requests against the recorded adapters.
#include "d3d_fixture.h"
#include "q/g/d3d/adapter_caps.h"
#include "q/g/d3d/device_mode.h"

namespace d3d_test {
namespace {

using namespace quern::g::d3d;
using ModeSelection = D3dWrapperTest;

// Two distinct failures: kBadAdapter means the adapter number has no record, kNoDevice means the
// adapter exists but no device kind met the whole request.
const char* const kNoDevice = "d3d::DeviceMode::create. No one valid Direct3D devices can be found.";
const char* const kBadAdapter = "d3d::DeviceMode::create. Invalid adapter number.";

// Narrows the back buffer formats of the HAL alone. Pixel row 0 still resolves to R5G6B5 with this
// profile, while pixel row 3 fails for every kind.
td::Profile sixteen_bit_hal() {
  return changed_default([](td::AdapterProfile& a) { a.hal.back_buffer_formats = {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}; });
}

td::Profile more_refresh_rates() {
  return changed_default([](td::AdapterProfile& a) {
    // The higher rate is pushed first on purpose for the check: a search that simply kept the last
    // matching mode would end at 75, while refresh policy 1 must give 85. Policy 0 must still give
    // 0 with both modes present.
    a.modes.push_back({640, 480, 85, D3DFMT_R5G6B5});
    a.modes.push_back({640, 480, 75, D3DFMT_R5G6B5});
  });
}

// Depth row 3 has nothing to select with this list and the request fails. Depth group 0 asks for
// no depth buffer, so the same list does not hinder it.
td::Profile without_d24s8() {
  return changed_default([](td::AdapterProfile& a) { a.hal.depth_formats = {D3DFMT_D16, D3DFMT_D24X8}; });
}

// One request and its outcome. A row with an error stops after that field: the remaining members
// keep their initializers and are not compared. A row that resolves has to give the full set of
// values, because each of them is checked.
struct Row {
  const char* name;
  td::Profile profile;
  std::function<void(DeviceModeRequest&)> ask;
  const char* error;  // null: the request resolves to the values below
  DeviceKind kind = REF;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  int refresh = 0;
  D3DMULTISAMPLE_TYPE multisample = D3DMULTISAMPLE_NONE;
  D3DFORMAT depth = D3DFMT_UNKNOWN;
  uint8_t pure = 0;
};

TEST_F(ModeSelection, RequestsResolveToTheFirstKindThatMeetsThemAll) {
  // The unchanged profile is built once and copied into the rows that use it; rows that need other
  // capabilities carry a profile of their own.
  const td::Profile standard = td::builtin_profile("default");
  const auto ms = D3DMULTISAMPLE_NONE;
  const Row rows[] = {
      {"new request", standard, [](DeviceModeRequest&) {}, nullptr, HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 0, ms,
       D3DFMT_D24X8, 0},
      {"windowed on a 16-bit desktop takes the desktop format whatever the row", td::builtin_profile("16bit-desktop"),
       [](DeviceModeRequest& r) {
         // The row and the refresh policy are set to values that would matter in full screen, to
         // show that a windowed request ignores both: the result is the desktop's R5G6B5 with rate
         // 0, not a 32-bit format or a highest rate.
         r.full_screen = 0;
         r.pixel_row = 3;
         r.refresh_policy = 1;
       },
       nullptr, HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 0, ms, D3DFMT_D24X8, 0},
      {"windowed on a 32-bit desktop", standard, [](DeviceModeRequest& r) { r.full_screen = 0; }, nullptr,
       HAL_SOFTWARE_VP, D3DFMT_X8R8G8B8, 0, ms, D3DFMT_D24X8, 0},
      {"row 3 on a 16-bit-only HAL: every kind fails", sixteen_bit_hal(),
       [](DeviceModeRequest& r) { r.pixel_row = 3; }, kNoDevice},
      {"row 0 on a 16-bit-only HAL", sixteen_bit_hal(), [](DeviceModeRequest& r) { r.pixel_row = 0; }, nullptr,
       HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 0, ms, D3DFMT_D24X8, 0},
      {"row 1 prefers 32 bits", standard, [](DeviceModeRequest& r) { r.pixel_row = 1; }, nullptr, HAL_SOFTWARE_VP,
       D3DFMT_X8R8G8B8, 0, ms, D3DFMT_D24X8, 0},
      {"refresh policy 1 takes the highest rate", more_refresh_rates(),
       [](DeviceModeRequest& r) { r.refresh_policy = 1; }, nullptr, HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 85, ms,
       D3DFMT_D24X8, 0},
      {"refresh policy 0 takes the default rate", more_refresh_rates(), [](DeviceModeRequest&) {}, nullptr,
       HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 0, ms, D3DFMT_D24X8, 0},
      {"multisampling 1 takes the largest type", standard, [](DeviceModeRequest& r) { r.multisampling = 1; },
       nullptr, HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 0, D3DMULTISAMPLE_4_SAMPLES, D3DFMT_D24X8, 0},
      {"multisampling 2 takes none", standard, [](DeviceModeRequest& r) { r.multisampling = 2; }, nullptr,
       HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 0, ms, D3DFMT_D24X8, 0},
      {"depth group 0: no depth buffer", without_d24s8(), [](DeviceModeRequest& r) { r.depth_group = 0; }, nullptr,
       HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 0, ms, D3DFMT_UNKNOWN, 0},
      {"depth group 1 prefers D16", standard, [](DeviceModeRequest& r) { r.depth_group = 1; }, nullptr,
       HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 0, ms, D3DFMT_D16, 0},
      {"depth group 2 row 2", standard, [](DeviceModeRequest& r) { r.depth_row = 2; }, nullptr, HAL_SOFTWARE_VP,
       D3DFMT_R5G6B5, 0, ms, D3DFMT_D24S8, 0},
      {"depth group 2 row 3 without D24S8", without_d24s8(), [](DeviceModeRequest& r) { r.depth_row = 3; },
       kNoDevice},
      {"device type 3", standard, [](DeviceModeRequest& r) { r.device_type = 3; }, nullptr, HAL_HARDWARE_VP,
       D3DFMT_R5G6B5, 0, ms, D3DFMT_D24X8, 0},
      {"device type 2", standard, [](DeviceModeRequest& r) { r.device_type = 2; }, nullptr, HAL_MIXED_VP,
       D3DFMT_R5G6B5, 0, ms, D3DFMT_D24X8, 0},
      {"device type 4 without a reference rasterizer", standard, [](DeviceModeRequest& r) { r.device_type = 4; },
       kNoDevice},
      {"device type 4 with one", td::builtin_profile("ref-only"), [](DeviceModeRequest& r) { r.device_type = 4; },
       nullptr, REF, D3DFMT_R5G6B5, 0, ms, D3DFMT_D24X8, 0},
      {"device type 3 on a HAL without T&L", td::builtin_profile("no-tnl"),
       [](DeviceModeRequest& r) { r.device_type = 3; }, kNoDevice},
      {"pure device where the caps allow it", standard, [](DeviceModeRequest& r) { r.pure_device = 1; }, nullptr,
       HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 0, ms, D3DFMT_D24X8, 1},
      {"pure device where they do not", td::builtin_profile("no-tnl"),
       [](DeviceModeRequest& r) { r.pure_device = 1; }, nullptr, HAL_SOFTWARE_VP, D3DFMT_R5G6B5, 0, ms,
       D3DFMT_D24X8, 0},
      {"a size without a display mode", standard,
       [](DeviceModeRequest& r) {
         // A new request is full screen, so its size must match a display mode of the adapter. The
         // default profile has none of 1280x1024, hence kNoDevice rather than a nearby size.
         r.width = 1280;
         r.height = 1024;
       },
       kNoDevice},
      {"the second adapter's own mode", td::builtin_profile("two-adapters"),
       [](DeviceModeRequest& r) {
         // The size that fails on the default profile's adapter resolves here, which shows that
         // the modes searched are those of the requested adapter. Policy 1 then yields that mode's
         // 75 and pixel row 3 yields X8R8G8B8.
         r.adapter = 1;
         r.width = 1280;
         r.height = 1024;
         r.pixel_row = 3;
         r.refresh_policy = 1;
       },
       nullptr, HAL_SOFTWARE_VP, D3DFMT_X8R8G8B8, 75, ms, D3DFMT_D24X8, 0},
      {"an adapter without a record", standard, [](DeviceModeRequest& r) { r.adapter = 1; }, kBadAdapter},
      // Rows outside the tables find nothing instead of reading past them.
      {"pixel row 4", standard, [](DeviceModeRequest& r) { r.pixel_row = 4; }, kNoDevice},
      {"depth row 6", standard, [](DeviceModeRequest& r) { r.depth_row = 6; }, kNoDevice},
      {"depth group 3", standard, [](DeviceModeRequest& r) { r.depth_group = 3; }, kNoDevice},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The profile has to be in place before init(), which builds the adapter records from it.
    td::use_profile(r.profile);
    init();
    DeviceModeRequest request;
    // No device is created in this test, so the handle need not name a real window; it is just
    // compared with the one in the resolved mode.
    request.window = reinterpret_cast<HWND>(0x1234);
    request.back_buffer_count = 3;
    request.lockable = 1;
    // The row's changes come after the common fields, so a row can override them too. The checks
    // on size, window and full screen below therefore compare with the request as the row left it.
    r.ask(request);
    DeviceMode mode;
    // Marker values: create() must leave these two members alone, so 7 and 5 have to be there
    // afterwards even when the request names adapter 1.
    mode.adapter = 7;
    mode.multithreaded = 5;
    if (r.error) {
      EXPECT_EQ(exception_text_of([&] { mode.create(request); }), r.error);
    } else {
      // ASSERT leaves the test function on a failure and so skips the exit() below; the fixture's
      // TearDown then finds d3d_p set and exits in its place.
      ASSERT_NO_THROW(mode.create(request));
      EXPECT_EQ(mode.device_kind, r.kind);
      EXPECT_EQ(mode.back_buffer_format, r.format);
      EXPECT_EQ(mode.refresh_rate, r.refresh);
      EXPECT_EQ(mode.multisample_type, r.multisample);
      EXPECT_EQ(mode.depth_stencil_format, r.depth);
      EXPECT_EQ(mode.pure_device, r.pure);
      EXPECT_EQ(mode.width, request.width);
      EXPECT_EQ(mode.height, request.height);
      EXPECT_EQ(mode.full_screen, request.full_screen);
      EXPECT_EQ(mode.window, request.window);
      EXPECT_EQ(mode.back_buffer_count, 3);
      EXPECT_EQ(mode.lockable, 1);
      // Left to the caller.
      EXPECT_EQ(mode.adapter, 7u);
      EXPECT_EQ(mode.multithreaded, 5);
    }
    // Drops this row's records so that the next init() starts from the next profile.
    exit();
  }
}

TEST_F(ModeSelection, FailureSitesAndTheLogOfASkippedKind) {
  init();
  DeviceModeRequest request;
  request.adapter = 3;
  // Cleared first, so the values read below must come from this throw and not from an earlier
  // test.
  quern::last_throw_site = {};
  // The returned text is not needed; the helper is used to catch the quern::Exception so that the
  // recorded site can be read afterwards.
  exception_text_of([&] { DeviceMode().create(request); });
  EXPECT_STREQ(quern::last_throw_site.file, "..\\src\\d3d\\DeviceMode");
  // File, line and function are compared as constants, so a change to what create() records at a
  // throw must be matched here. The bad adapter reports 75 and the exhausted search 107, which
  // tells the two sites apart.
  EXPECT_EQ(quern::last_throw_site.line, 75);
  EXPECT_STREQ(quern::last_throw_site.function, "quern::g::d3d::DeviceMode::create");
  // A fresh request takes back adapter 3; otherwise the adapter check would throw again before the
  // device type was looked at.
  request = DeviceModeRequest();
  request.device_type = 4;
  exception_text_of([&] { DeviceMode().create(request); });
  EXPECT_EQ(quern::last_throw_site.line, 107);

  request = DeviceModeRequest();
  request.multisampling = 1;
  // Kind 0 passes the type check but finds no pixel format and is skipped; kind 1 then runs
  // through format, mode, multisampling and depth. The text is compared byte for byte, so the
  // order of the steps and the spelling of the messages are both fixed by this test.
  const std::string log = d3d_log_of([&] { DeviceMode().create(request); });
  EXPECT_EQ(log,
            "[] --- begin DeviceMode::create() ---\n"
            "[] askable adapter is 0\n"
            "[] searching for ascable adapter...\n"
            "[] ascable adapter was found\n"
            "[] - searching for best valid device...\n"
            "[] checking next device...\n"
            "[] checking device type...\n"
            "[] device type (0) valid\n"
            "[] searching for valid adapter pixel format...\n"
            "[] running in fullscreen mode...\n"
            "[] enumerating pixel formats...\n"
            "[] invalid device. skipping...\n"
            "[] checking next device...\n"
            "[] checking device type...\n"
            "[] device type (1) valid\n"
            "[] searching for valid adapter pixel format...\n"
            "[] running in fullscreen mode...\n"
            "[] enumerating pixel formats...\n"
            "[] selected pixel format is D3DFMT_R5G6B5\n"
            "[] searching for valid adapter mode...\n"
            "[] selected adapter mode is 640x480xD3DFMT_R5G6B5@0\n"
            "[] getting capabilities for selected pixel format\n"
            "[] searching for valid multisampling type...\n"
            "[] enumerating multisampling types...\n"
            "[] selected multisampling type is 4\n"
            "[] searching for valid depth buffer format...\n"
            "[] enumerating depth buffer formats...\n"
            "[] selected depth buffer type is D3DFMT_D24X8\n"
            "[] valid device was founded\n"
            "[] --- end DeviceMode::create() ---\n");
}

TEST_F(ModeSelection, WithoutADepthGroupTheDepthSearchStillEnumeratesAndSelectsNone) {
  init();
  DeviceModeRequest request;
  request.depth_group = 0;
  const std::string log = d3d_log_of([&] { DeviceMode().create(request); });
  // Just the end of the log is compared, since the steps before the depth search are covered by
  // the test above. D3DFMT_UNKNOWN is the success value for depth group 0, which is why "valid
  // device" still follows.
  const std::string tail =
      "[] searching for valid depth buffer format...\n"
      "[] enumerating depth buffer formats...\n"
      "[] selected depth buffer type is D3DFMT_UNKNOWN\n"
      "[] valid device was founded\n"
      "[] --- end DeviceMode::create() ---\n";
  // Guards the subtraction below: with a log shorter than the tail the unsigned difference would
  // wrap and substr() would throw instead of reporting the text.
  ASSERT_GE(log.size(), tail.size()) << log;
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
}

}  // namespace
}  // namespace d3d_test
