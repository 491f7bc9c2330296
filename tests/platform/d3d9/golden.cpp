/*
 * Compares a drawn picture with a stored PNG, or rewrites that PNG when the environment asks for
 * it. The comparison goes from cheap to costly: the golden must be readable, then the sizes must
 * match, and only then are pixels compared channel by channel. Each failed comparison saves the
 * drawn picture, and a pixel mismatch also saves a difference picture. The message names the saved
 * files.
 */
#include "golden.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d9/png_file.h"

namespace d3d9_golden {
namespace {

using platform::testing::d3d::Pixels;

// Unset, empty and "0" all mean off; other text, even "no", turns rewriting on.
bool updating() {
  const char* v = std::getenv("FH_UPDATE_GOLDENS");
  return v && *v && std::strcmp(v, "0") != 0;
}

// Where a failure's picture goes: the folder is made only when one is written, so a passing run
// leaves nothing in the temporary folder.
std::string failure_path(const std::string& file) {
  // The result of mkdir is not checked, because it also fails when an earlier failure already made
  // the folder.
  std::string dir = ::testing::TempDir() + "fh_d3d9_goldens";
  ::mkdir(dir.c_str(), 0755);
  return dir + "/" + file;
}

// Each channel's difference times 16, so a one-step error shows; alpha differences in white.
std::vector<uint32_t> difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, bool alpha) {
  // Both pictures must have the same number of pixels, since b is indexed by a's size. The caller
  // compares dimensions first.
  std::vector<uint32_t> out(a.size());
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t p = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      // The channels become signed before subtracting, so a negative difference doesn't wrap. A
      // difference of 1 shows as 16, and from 16 upwards the value is capped at 255.
      int d = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
      p |= uint32_t(std::min(255, d * 16)) << shift;
    }
    if (alpha && (a[i] >> 24) != (b[i] >> 24)) p = 0xFFFFFFFFu;
    out[i] = p;
  }
  return out;
}

}  // namespace

::testing::AssertionResult matches_golden(const std::string& dir, const std::string& name, const Pixels& actual,
                                          bool alpha) {
  return matches_golden(dir, name, actual, alpha, 0);
}

::testing::AssertionResult matches_golden(const std::string& dir, const std::string& name, const Pixels& actual,
                                          bool alpha, int tolerance) {
  const std::string path = dir + "/" + name + ".png";
  // Works on a copy, so the caller's pixels stay as drawn. The comparison below covers all four
  // bytes, so without `alpha` the top byte is forced to 0xFF, the value an opaque golden must read
  // back with.
  std::vector<uint32_t> picture = actual.argb;
  if (!alpha) {
    for (uint32_t& p : picture) p |= 0xFF000000u;
  }
  // Comes before the golden is read, so a picture without a golden can get its first one. Nothing
  // is compared in this mode.
  if (updating()) {
    if (!platform::d3d9::write_png(path, picture.data(), actual.width, actual.height, alpha))
      return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess() << "rewrote " << path;
  }
  std::vector<uint32_t> golden;
  int width = 0, height = 0;
  if (!platform::d3d9::read_png(path, &golden, &width, &height)) {
    const std::string actual_path = failure_path(name + ".actual.png");
    platform::d3d9::write_png(actual_path, picture.data(), actual.width, actual.height, alpha);
    return ::testing::AssertionFailure() << "no golden " << path << " (FH_UPDATE_GOLDENS=1 writes it); drawn: "
                                         << actual_path;
  }
  // Has to precede the pixel loop, which uses one index for both pictures.
  if (width != actual.width || height != actual.height) {
    const std::string actual_path = failure_path(name + ".actual.png");
    platform::d3d9::write_png(actual_path, picture.data(), actual.width, actual.height, alpha);
    return ::testing::AssertionFailure() << name << ": golden is " << width << "x" << height << ", drawn "
                                         << actual.width << "x" << actual.height << ": " << actual_path;
  }
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < golden.size(); ++i) {
    if (golden[i] == picture[i]) continue;
    bool near = true;
    // The tolerance applies to each channel alone, alpha included: with a tolerance of 1, a pixel
    // one step off in all four channels still counts as equal.
    for (int shift = 0; shift < 32 && near; shift += 8)
      near = std::abs(int((golden[i] >> shift) & 0xFF) - int((picture[i] >> shift) & 0xFF)) <= tolerance;
    // The count rises only for pixels beyond the tolerance, and the old count of 0 marks the first
    // of them.
    if (!near && differing++ == 0) first = i;
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  // The tolerance plays no part here, so accepted differences show up too.
  const std::vector<uint32_t> diff = difference(picture, golden, alpha);
  const std::string actual_path = failure_path(name + ".actual.png"), diff_path = failure_path(name + ".diff.png");
  platform::d3d9::write_png(actual_path, picture.data(), actual.width, actual.height, alpha);
  platform::d3d9::write_png(diff_path, diff.data(), actual.width, actual.height, false);
  char first_text[96];
  // Pixels are stored row by row: at a width of 640, index 1290 is (10, 2).
  std::snprintf(first_text, sizeof first_text, "first at (%d, %d): golden %08X, drawn %08X",
                int(first % width), int(first / width), golden[first], picture[first]);
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, " << first_text
                                       << "; wrote " << actual_path << " and " << diff_path;
}

}  // namespace d3d9_golden
