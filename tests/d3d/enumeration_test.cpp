// Adapter enumeration against the runtime's profiles: the records, their order and "d3d.log".
#include <cstdlib>
#include <filesystem>

#include "d3d_fixture.h"
#include "q/g/d3d/adapter_caps.h"
#include "quern/quern_test_support.h"

namespace d3d_test {
namespace {

using namespace quern::g::d3d;
using Enumeration = D3dWrapperTest;

// The root comes from FH_SOURCE_DIR; when that is unset the path is taken from the working
// directory, so a run from the source root needs no setup.
std::string fixture(const std::string& name) {
  const char* root = std::getenv("FH_SOURCE_DIR");
  return quern_test::read_bytes(std::string(root ? root : ".") + "/tests/fixtures/d3d/" + name);
}

// Kinds are gathered in the order of the list, so comparing the result with a vector checks the
// order as well as the members.
std::vector<DeviceKind> kinds_of(const AdapterCaps& a) {
  std::vector<DeviceKind> kinds;
  for (const auto& d : a.devices) kinds.push_back(d->kind);
  return kinds;
}

std::vector<D3DFORMAT> back_buffers_of(const DeviceCaps& d) {
  std::vector<D3DFORMAT> formats;
  for (const auto& b : d.back_buffers) formats.push_back(b->format);
  return formats;
}

TEST_F(Enumeration, DefaultProfileLogsEveryStepAsWritten) {
  // The whole log of one init is compared with the stored text, so any change to a message, or to
  // the order of the steps, has to be matched in init_default.log.
  const std::string log = d3d_log_of([] { init(); });
  const std::string expected = fixture("init_default.log");
  // An empty expected text would also equal an empty log; stopping here keeps such a match from
  // passing.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(log, expected);
  // Registered, never written.
  std::string folder = d3d_log_folder();
  // An empty folder stands for the working directory. Without this the paths below would begin
  // with a slash and point at the root of the drive.
  if (folder.empty()) folder = ".";
  EXPECT_TRUE(std::filesystem::exists(folder + "/d3d.log"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/d3d_texture.log"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/d3d_texture_errs.log"));
}

TEST_F(Enumeration, DefaultProfileRecords) {
  init();
  ASSERT_NE(d3d_p, nullptr);
  // The size checks that guard an index are ASSERTs, because the lines after them dereference the
  // element and must not run when it is absent.
  ASSERT_EQ(adapters().size(), 1u);
  const AdapterCaps& a = *adapters()[0];
  EXPECT_EQ(a.ordinal, 0u);
  EXPECT_STREQ(a.identifier.Description, "Fernhollow Virtual Display Adapter");
  EXPECT_EQ(a.desktop_mode.Width, 1024u);
  EXPECT_EQ(a.desktop_mode.Height, 768u);
  EXPECT_EQ(a.desktop_mode.Format, D3DFMT_X8R8G8B8);
  // The count and the two ends pin the mode list: it starts with 640 wide in the 32-bit format and
  // ends with 1024 wide in the 16-bit one.
  ASSERT_EQ(a.modes.size(), 6u);
  EXPECT_EQ(a.modes[0]->width, 640u);
  EXPECT_EQ(a.modes[0]->format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(a.modes[5]->width, 1024u);
  EXPECT_EQ(a.modes[5]->format, D3DFMT_R5G6B5);
  EXPECT_EQ(a.modes[5]->refresh_rate, 60u);

  // The rest of the test addresses devices by position, and this order gives the positions their
  // meaning: 0 is the reference device, 1 software, 2 hardware and 3 mixed vertex processing.
  ASSERT_EQ(kinds_of(a), (std::vector<DeviceKind>{REF, HAL_SOFTWARE_VP, HAL_HARDWARE_VP, HAL_MIXED_VP}));
  // No reference rasterizer on this machine: its record holds no back buffer.
  EXPECT_TRUE(a.devices[0]->back_buffers.empty());
  // Starts at 1 to pass over the reference record, whose back buffer list is empty. The three HAL
  // records share one set of expectations, apart from the kind, which each back buffer repeats
  // from its device.
  for (size_t i = 1; i < 4; ++i) {
    const DeviceCaps& d = *a.devices[i];
    ASSERT_EQ(back_buffers_of(d), (std::vector<D3DFORMAT>{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}));
    const BackBufferCaps& b = *d.back_buffers[0];
    EXPECT_EQ(b.adapter, 0u);
    EXPECT_EQ(b.kind, d.kind);
    EXPECT_EQ(b.depth_formats, (std::vector<D3DFORMAT>{D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D16}));
    EXPECT_EQ(b.multisample_types, (std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                                                    D3DMULTISAMPLE_4_SAMPLES}));
    // Enumeration leaves the equivalents map empty; update_pel_equs fills it on request, as the
    // later tests do before they look anything up.
    EXPECT_TRUE(b.texture_equ.empty());
  }
  // The software record describes software vertex processing; the hardware ones keep theirs.
  const D3DCAPS9& soft = a.devices[1]->caps;
  // The transform and lighting bit is gone from the software record while the pure device bit
  // stays, so the two flags are not cleared together.
  EXPECT_EQ(soft.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
  EXPECT_NE(soft.DevCaps & D3DDEVCAPS_PUREDEVICE, 0u);
  EXPECT_EQ(soft.VertexProcessingCaps, 0u);
  EXPECT_EQ(soft.MaxActiveLights, 0u);
  EXPECT_EQ(soft.MaxUserClipPlanes, 0u);
  EXPECT_EQ(soft.MaxVertexBlendMatrices, 0u);
  const D3DCAPS9& hard = a.devices[2]->caps;
  EXPECT_NE(hard.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
  EXPECT_EQ(hard.MaxActiveLights, 8u);
  EXPECT_EQ(hard.MaxVertexBlendMatrices, 4u);
}

TEST_F(Enumeration, DeviceKindsPerProfile) {
  struct Row {
    const char* name;
    td::Profile profile;
    std::vector<DeviceKind> kinds;
  };
  // The profiles end the walk at different points. Without T&L the hardware kind is the one that
  // fails, so the software kind is still listed; in the other two rows the software kind already
  // fails and just REF remains.
  const Row rows[] = {
      {"no T&L", td::builtin_profile("no-tnl"), {REF, HAL_SOFTWARE_VP}},
      {"HAL without formats",
       changed_default([](td::AdapterProfile& a) { a.hal.back_buffer_formats.clear(); }),
       {REF}},
      {"reference rasterizer only", td::builtin_profile("ref-only"), {REF}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The profile has to be in place before init, which builds the records from what the runtime
    // reports at that moment.
    td::use_profile(r.profile);
    const std::string log = d3d_log_of([] { init(); });
    ASSERT_EQ(adapters().size(), 1u);
    EXPECT_EQ(kinds_of(*adapters()[0]), r.kinds);
    // A kind that stops the walk is examined; the kinds after it are not.
    const size_t examined = r.kinds.size() == 1 ? 2 : 3;
    // Each examined kind leaves one " device..." line in the log, so counting them shows how far
    // the walk went. With REF alone listed, REF and software were examined, giving 2; with REF and
    // software listed, hardware was examined too, giving 3. The mixed kind is not reached in any
    // row.
    size_t seen = 0;
    for (size_t at = log.find(" device...\n"); at != std::string::npos; at = log.find(" device...\n", at + 1)) ++seen;
    EXPECT_EQ(seen, examined);
    exit();
  }
  // The reference rasterizer, where there is one, offers what the HAL offers.
  td::use_profile("ref-only");
  init();
  // The default profile gives this same position an empty back buffer list, so a reference record
  // is listed whether or not it has formats.
  EXPECT_EQ(back_buffers_of(*adapters()[0]->devices[0]), (std::vector<D3DFORMAT>{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}));
}

// Since the list runs from the highest ordinal down, an index into it is not an ordinal: with two
// adapters, index 0 holds ordinal 1. Code that starts from an ordinal goes through find_adapter.
TEST_F(Enumeration, TwoAdaptersAreListedHighestOrdinalFirst) {
  td::use_profile("two-adapters");
  init();
  ASSERT_EQ(adapters().size(), 2u);
  EXPECT_EQ(adapters()[0]->ordinal, 1u);
  EXPECT_EQ(adapters()[1]->ordinal, 0u);
  EXPECT_STREQ(adapters()[0]->identifier.Description, "Fernhollow Second Display Adapter");
  ASSERT_NE(find_adapter(1), nullptr);
  EXPECT_EQ(find_adapter(1)->desktop_mode.Width, 1280u);
  // The lookup returns a pointer to the record held in the list, not to a copy, and null for an
  // ordinal that no record has.
  EXPECT_EQ(find_adapter(0), adapters()[1].get());
  EXPECT_EQ(find_adapter(2), nullptr);
}

TEST_F(Enumeration, NoAdapterRaisesAndLeavesTheListEmpty) {
  td::use_profile("no-adapter");
  // Cleared first, so that the site checked below can only come from this init and not from an
  // earlier throw.
  quern::last_throw_site = {};
  EXPECT_EQ(exception_text_of([] { init(); }), "d3d::init. No one adapters can be found.");
  EXPECT_STREQ(quern::last_throw_site.file, "..\\src\\d3d\\d3d");
  EXPECT_EQ(quern::last_throw_site.line, 45);
  EXPECT_STREQ(quern::last_throw_site.function, "quern::g::d3d::init");
  EXPECT_TRUE(adapters().empty());
  // The Direct3D object was created before the search for adapters failed, and init leaves it in
  // d3d_p when it raises. A caller that catches this exception therefore still has an object to
  // release.
  EXPECT_NE(d3d_p, nullptr);
}

TEST_F(Enumeration, NoRuntimeRaisesInsteadOfCallingThroughNull) {
  // Direct3DCreate9 returns a pointer and no HRESULT, so the injected failure reaches init as
  // null. Unlike the case without adapters, d3d_p is null afterwards.
  td::inject("Direct3DCreate9", E_FAIL);
  EXPECT_EQ(exception_text_of([] { init(); }), "d3d::init. Direct3D cannot be created.");
  EXPECT_EQ(d3d_p, nullptr);
  EXPECT_TRUE(adapters().empty());
}

TEST_F(Enumeration, InitAgainExitsFirstAndExitReleasesEverything) {
  init();
  const std::string log = d3d_log_of([] { init(); });
  // rfind with position 0 can match only at the start of the log, so the result is 0 for this
  // prefix and npos otherwise. The exit lines must come before the first line of the new init.
  EXPECT_EQ(log.rfind("[] --- begin d3d::exit() ---\n   \n"
                      "[] deleting adapter capabilities structures...\n   \n"
                      "[] calling d3d_p->Release()...\n   \n"
                      "[] --- end d3d::exit() ---\n   \n"
                      "[] --- begin d3d::init() ---\n",
                      0),
            0u);
  // One live object after two inits means that the first Direct3D object was released and not
  // merely overwritten.
  EXPECT_EQ(td::live_objects().size(), 1u);
  EXPECT_EQ(adapters().size(), 1u);
  exit();
  EXPECT_EQ(d3d_p, nullptr);
  EXPECT_TRUE(adapters().empty());
}

TEST_F(Enumeration, PelEquivalentsFollowTheCandidateOrder) {
  init();
  BackBufferCaps& b = *adapters()[0]->devices[2]->find_back_buffer(D3DFMT_X8R8G8B8);
  // The maps are empty until this call, so it has to come before the lookups.
  b.update_pel_equs();
  struct Row {
    D3DFORMAT requested;
    DWORD usage;
    D3DFORMAT chosen;
  };
  // The usage takes part in the choice: A8R8G8B8 maps to itself with usage 0 but to UNKNOWN when
  // dynamic, and A4R4G4B4 moves to A8R8G8B8 as a render target.
  const Row rows[] = {
      {D3DFMT_A8R8G8B8, 0, D3DFMT_A8R8G8B8},
      {D3DFMT_A8R8G8B8, D3DUSAGE_DYNAMIC, D3DFMT_UNKNOWN},
      {D3DFMT_R8G8B8, 0, D3DFMT_X8R8G8B8},    // no 24-bit textures: the next candidate
      {D3DFMT_R3G3B2, 0, D3DFMT_X4R4G4B4},
      {D3DFMT_A8R3G3B2, 0, D3DFMT_A8R8G8B8},
      {D3DFMT_DXT1, 0, D3DFMT_A1R5G5B5},
      {D3DFMT_DXT5, 0, D3DFMT_A8R8G8B8},
      {D3DFMT_G16R16, 0, D3DFMT_X8R8G8B8},
      {D3DFMT_A4L4, 0, D3DFMT_A8L8},
      {D3DFMT_V8U8, 0, D3DFMT_UNKNOWN},        // no candidate is supported
      {D3DFMT_A4R4G4B4, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8},
      {D3DFMT_P8, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8},
      {D3DFMT_D16, D3DUSAGE_DEPTHSTENCIL, D3DFMT_UNKNOWN},  // this machine has no depth textures
      {D3DFMT_A16B16G16R16, 0, D3DFMT_UNKNOWN},             // outside the candidate table
  };
  // The last row also sets up the next check, as its lookup is what enters A16B16G16R16 in the
  // map.
  for (const Row& r : rows)
    EXPECT_EQ(b.pel_equ(r.requested, r.usage), r.chosen) << format_name(r.requested) << " usage " << r.usage;
  // A format outside the table is entered with 0 by its lookup.
  EXPECT_EQ(b.texture_equ.count(D3DFMT_A16B16G16R16), 1u);
  // The depth-stencil maps hold data and depth formats only.
  EXPECT_EQ(b.ds_texture_equ.count(D3DFMT_A8R8G8B8), 0u);
  // count tells whether an entry exists without adding one, whatever its value. The absence of
  // A8R8G8B8 is checked before pel_equ asks for that format below, because a lookup can enter a
  // format.
  EXPECT_EQ(b.ds_cube_texture_equ.count(D3DFMT_D24S8), 1u);
  EXPECT_EQ(b.ds_cube_texture_equ.count(D3DFMT_X8R8G8B8), 0u);
  EXPECT_EQ(b.pel_equ(D3DFMT_A8R8G8B8, D3DUSAGE_DEPTHSTENCIL), D3DFMT_UNKNOWN);
  EXPECT_EQ(b.cube_texture_equ[D3DFMT_A1R5G5B5], D3DFMT_A1R5G5B5);
  EXPECT_EQ(b.volume_texture_equ[D3DFMT_R5G6B5], D3DFMT_R5G6B5);
  // Indexing yields 0, which is D3DFMT_UNKNOWN, for a missing key as well as for a stored 0, so
  // this covers both.
  EXPECT_EQ(b.texture_equ[D3DFMT_INDEX16], D3DFMT_UNKNOWN);
}

TEST_F(Enumeration, PelEquivalentsOfAMachineWithoutCubeMaps) {
  td::use_profile(changed_default([](td::AdapterProfile& a) {
    // Clears the cube map bit alone. The cast makes the complement a DWORD mask, leaving the other
    // capability bits as they were.
    a.hal.caps.TextureCaps &= ~static_cast<DWORD>(D3DPTEXTURECAPS_CUBEMAP);
  }));
  init();
  BackBufferCaps& b = *adapters()[0]->devices[1]->back_buffers[1];
  ASSERT_EQ(b.format, D3DFMT_R5G6B5);
  b.update_pel_equs();
  // With the bit cleared, a format gets no cube equivalent even though it still maps to itself as
  // a plain texture.
  EXPECT_EQ(b.cube_texture_equ[D3DFMT_A8R8G8B8], D3DFMT_UNKNOWN);
  EXPECT_EQ(b.texture_equ[D3DFMT_A8R8G8B8], D3DFMT_A8R8G8B8);
}

}  // namespace
}  // namespace d3d_test
