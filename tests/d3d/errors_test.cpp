// Failed results, the wrapper's log function and its format tables.
#include <cstring>
#include <string>
#include <thread>

#include "d3d_fixture.h"
#include "q/g/d3d/d3d.h"
#include "q/g/d3d/excd3d.h"
#include "q/g/pixel_format.h"

namespace d3d_test {
namespace {

using namespace quern::g::d3d;

// Device loss passes through without an exception, so a caller of check_res must look at the
// result itself to notice D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET.
TEST(CheckRes, PassesSuccessAndDeviceLossAndRaisesEveryOtherFailureByName) {
  // S_FALSE stands for the success codes other than zero: passing does not depend on the result
  // being equal to D3D_OK.
  for (HRESULT ok : {D3D_OK, S_FALSE, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET}) {
    SCOPED_TRACE(ok);
    EXPECT_NO_THROW(check_res(ok));
  }
  struct Row {
    HRESULT result;
    const char* text;
  };
  const Row rows[] = {
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
      {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
      {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Reset for each row, otherwise the site left by the previous row would satisfy the checks
    // after the catch.
    quern::last_throw_site = {};
    try {
      check_res(r.result);
      // Reached only when check_res returns. Without it the text and result checks in the handler
      // would be skipped silently.
      ADD_FAILURE() << "no exception";
    } catch (const ExcD3d& e) {
      EXPECT_STREQ(e.what(), r.text);
      // The exception carries the original code beside its name, so a handler can branch on the
      // number and need not parse the text.
      EXPECT_EQ(e.result(), r.result);
    }
    EXPECT_STREQ(quern::last_throw_site.file, "q/g/d3d/excd3d");
    EXPECT_EQ(quern::last_throw_site.line, 50);
    EXPECT_STREQ(quern::last_throw_site.function, "quern::g::d3d::check_res");
  }
}

TEST(DeviceKinds, HardwareKindsAreHalAndEveryOtherValueRef) {
  EXPECT_EQ(device_type_of(REF), D3DDEVTYPE_REF);
  EXPECT_EQ(device_type_of(HAL_SOFTWARE_VP), D3DDEVTYPE_HAL);
  EXPECT_EQ(device_type_of(HAL_MIXED_VP), D3DDEVTYPE_HAL);
  EXPECT_EQ(device_type_of(HAL_HARDWARE_VP), D3DDEVTYPE_HAL);
  // Values on both sides of the enumerators fall back to REF, so an integer out of range still
  // gives a valid device type.
  EXPECT_EQ(device_type_of(static_cast<DeviceKind>(4)), D3DDEVTYPE_REF);
  EXPECT_EQ(device_type_of(static_cast<DeviceKind>(-1)), D3DDEVTYPE_REF);
  // Checked at compile time; a change of the enum's underlying size stops the build here.
  static_assert(sizeof(DeviceKind) == 4, "stored as a 32-bit integer");
}

TEST(FormatName, EnumeratorNamesWithTheirBlanksAndDecimalForTheRest) {
  struct Row {
    int format;
    const char* name;
  };
  // The blank after the shortest names, as in "D3DFMT_A8 ", belongs to the text and must be kept,
  // since the comparison is exact.
  const Row rows[] = {
      {0, "D3DFMT_UNKNOWN"},        {20, "D3DFMT_R8G8B8"},          {23, "D3DFMT_R5G6B5"},
      {28, "D3DFMT_A8 "},           {36, "D3DFMT_A16B16G16R16"},    {40, "D3DFMT_A8P8"},
      {41, "D3DFMT_P8 "},           {50, "D3DFMT_L8 "},             {52, "D3DFMT_A4L4"},
      {67, "D3DFMT_A2W10V10U10"},   {70, "D3DFMT_D16_LOCKABLE"},    {79, "D3DFMT_D24X4S4"},
      {81, "D3DFMT_L16"},           {83, "D3DFMT_D24FS8"},          {100, "D3DFMT_VERTEXDATA"},
      {102, "D3DFMT_INDEX32"},      {110, "D3DFMT_Q16W16V16U16"},   {117, "D3DFMT_CxV8U8"},
      {D3DFMT_MULTI2_ARGB8, "D3DFMT_MULTI2_ARGB8"}, {D3DFMT_DXT1, "D3DFMT_DXT1"},
      {D3DFMT_DXT5, "D3DFMT_DXT5"}, {D3DFMT_YUY2, "D3DFMT_YUY2"},   {D3DFMT_UYVY, "D3DFMT_UYVY"},
      {D3DFMT_G8R8_G8B8, "D3DFMT_G8R8_G8B8"},  {D3DFMT_R8G8_B8G8, "D3DFMT_R8G8_B8G8"},
      // Outside the table: the value in decimal.
      {1, "1"},                     {37, "37"},                     {68, "68"},
      {84, "84"},                   {999, "999"},                   {-5, "-5"},
  };
  // The value goes through int, so one outside the table prints signed: -5 gives "-5".
  for (const Row& r : rows) EXPECT_STREQ(format_name(static_cast<D3DFORMAT>(r.format)), r.name) << r.format;
}

// format_name returns a pointer to text it has built for an unknown value. The pointer is kept
// while a second thread formats 2000; with one buffer for all threads, mine would then read
// "2000".
TEST(FormatName, UnknownValuesOfAnotherThreadLeaveThisThreadsTextAlone) {
  const char* mine = format_name(static_cast<D3DFORMAT>(1000));
  std::string theirs;
  // The text is copied into a string inside the thread, because storage belonging to that thread
  // ends with it.
  std::thread other([&] { theirs = format_name(static_cast<D3DFORMAT>(2000)); });
  // Joined before theirs is read, which orders the write before the read; destroying a thread that
  // is still joinable would also end the program.
  other.join();
  EXPECT_STREQ(mine, "1000");
  EXPECT_EQ(theirs, "2000");
}

TEST(NBytes, BytesPerPixelAndAnErrorOutsideTheTable) {
  struct Row {
    D3DFORMAT format;
    int bytes;
  };
  // The DXT formats count as 1 byte each. For DXT1, whose blocks hold 16 texels in 8 bytes, this
  // is not the exact storage per texel.
  const Row rows[] = {
      {D3DFMT_A8R8G8B8, 4}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A2B10G10R10, 4}, {D3DFMT_G16R16, 4}, {D3DFMT_X8L8V8U8, 4},
      {D3DFMT_Q8W8V8U8, 4}, {D3DFMT_V16U16, 4},   {D3DFMT_A2W10V10U10, 4}, {D3DFMT_D32, 4},    {D3DFMT_D24S8, 4},
      {D3DFMT_D24X8, 4},    {D3DFMT_D24X4S4, 4},  {D3DFMT_INDEX32, 4},     {D3DFMT_R8G8B8, 3}, {D3DFMT_R5G6B5, 2},
      {D3DFMT_X1R5G5B5, 2}, {D3DFMT_A1R5G5B5, 2}, {D3DFMT_A4R4G4B4, 2},    {D3DFMT_A8R3G3B2, 2}, {D3DFMT_X4R4G4B4, 2},
      {D3DFMT_A8P8, 2},     {D3DFMT_A8L8, 2},     {D3DFMT_V8U8, 2},        {D3DFMT_L6V5U5, 2}, {D3DFMT_D16_LOCKABLE, 2},
      {D3DFMT_D15S1, 2},    {D3DFMT_D16, 2},      {D3DFMT_INDEX16, 2},     {D3DFMT_R3G3B2, 1}, {D3DFMT_A8, 1},
      {D3DFMT_P8, 1},       {D3DFMT_L8, 1},       {D3DFMT_A4L4, 1},        {D3DFMT_DXT1, 1},   {D3DFMT_DXT2, 1},
      {D3DFMT_DXT3, 1},     {D3DFMT_DXT4, 1},     {D3DFMT_DXT5, 1},
  };
  for (const Row& r : rows) EXPECT_EQ(n_bytes(r.format), r.bytes) << format_name(r.format);

  // Width alone does not put a format in the table: A8B8G8R8 has 32 bits and raises, and
  // A2R10G10B10 raises although A2B10G10R10 gives 4.
  for (D3DFORMAT f : {D3DFMT_A8B8G8R8, D3DFMT_X8B8G8R8, D3DFMT_A2R10G10B10, D3DFMT_A16B16G16R16, D3DFMT_L16,
                      D3DFMT_R32F, D3DFMT_UNKNOWN, D3DFMT_YUY2}) {
    SCOPED_TRACE(format_name(f));
    quern::last_throw_site = {};
    EXPECT_EQ(exception_text_of([&] { n_bytes(f); }), "d3d::n_bytes(unknown format)");
    EXPECT_STREQ(quern::last_throw_site.file, "..\\src\\d3d\\d3d");
    EXPECT_EQ(quern::last_throw_site.line, 209);
    EXPECT_STREQ(quern::last_throw_site.function, "quern::g::d3d::n_bytes");
  }
}

// Unlike n_bytes, pel_fmt_of does not raise for a format without a counterpart; it returns
// format_none, which the caller has to check for.
TEST(PelFmtOf, ImagingFormatOfEachSurfaceFormat) {
  using namespace quern::g;
  struct Row {
    D3DFORMAT format;
    int code;
  };
  // Compressed formats map to an uncompressed layout with alpha: DXT1 to 5551, which has one alpha
  // bit, and DXT2 to DXT5 to 8888.
  const Row rows[] = {
      {D3DFMT_R8G8B8, format_rgb888},     {D3DFMT_X8R8G8B8, format_rgbx8888}, {D3DFMT_A8R8G8B8, format_rgba8888},
      {D3DFMT_R5G6B5, format_rgb565},     {D3DFMT_X1R5G5B5, format_rgbx5551}, {D3DFMT_A1R5G5B5, format_rgba5551},
      {D3DFMT_X4R4G4B4, format_rgbx4444}, {D3DFMT_A4R4G4B4, format_rgba4444}, {D3DFMT_P8, format_8bit},
      {D3DFMT_DXT1, format_rgba5551},     {D3DFMT_DXT2, format_rgba8888},     {D3DFMT_DXT3, format_rgba8888},
      {D3DFMT_DXT4, format_rgba8888},     {D3DFMT_DXT5, format_rgba8888},     {D3DFMT_L8, format_none},
      {D3DFMT_A8, format_none},           {D3DFMT_A8B8G8R8, format_none},     {D3DFMT_D16, format_none},
      {D3DFMT_UNKNOWN, format_none},
  };
  for (const Row& r : rows) EXPECT_EQ(pel_fmt_of(r.format), r.code) << format_name(r.format);
  // The table compares constants with constants and would still pass if they were renumbered, so
  // one value is fixed here.
  EXPECT_EQ(format_rgba5551, 6);
}

using LogPrintf = D3dWrapperTest;

TEST_F(LogPrintf, OneRecordPerLineAndTooLongTextsReplaced) {
  // These two lengths sit on either side of the limit: 1023 characters are written whole, 1024 are
  // replaced.
  const std::string longest(1023, 'x');
  const std::string too_long(1024, 'y');
  const std::string text = d3d_log_of([&] {
    log_printf("value %d of %s", 7, "seven");
    log_printf("two lines\n");
    // A null format is accepted and gives an empty record.
    log_printf(nullptr);
    log_printf("%s", longest.c_str());
    log_printf("%s", too_long.c_str());
    // The limit applies to the formatted text and not to a single argument: 1023 and 1 make 1024,
    // one too many.
    log_printf("%s%s", longest.c_str(), "z");
  });
  // The "[] " in front does not count towards the limit, as the longest text follows it uncut. A
  // newline at the end of a text is followed by three blanks and then by the record's own newline.
  EXPECT_EQ(text, "[] value 7 of seven\n"
                  "[] two lines\n   \n"
                  "[] \n"
                  "[] " + longest + "\n"
                  "[] too long message\n"
                  "[] too long message\n");
}

}  // namespace
}  // namespace d3d_test
