/*
 * Builds tables of animation frames in two ways: by reading a flat binary table, or by dividing an
 * image's size evenly into grid cells. load opens the file and hands the stream to read_, which
 * expects the fields in the order save writes them, so the two must change together. Both ways
 * fill a frames vector and a frame_size, and lookups by index go through frame_in_.
 */
#include "src/quern/loom/animation_data.h"

#include "framework/media/image.h"
#include "framework/shell/pak_ifstream.h"
#include "q/file.h"
#include "q/io/file_stream.h"
#include "src/quern/loom/file_exists.h"

namespace quern {
namespace loom {
namespace {

// A frame count of this value announces the real count in the next four bytes.
constexpr uint32_t kCountFollows = 0xFFFFFFFE;

}  // namespace

// The zero record is static, so a reference to it stays valid for the whole run. A reference into
// the vector lasts only until the table is filled again.
const AnimationFrame& AnimationData::frame_in_(const std::vector<AnimationFrame>& frames, unsigned index) {
  static const AnimationFrame zeros;
  return index < frames.size() ? frames[index] : zeros;
}

bool AnimationOptimizedData::load(const std::string& path) {
  if (!file_exists(path)) return false;
  // The file has no stream header: the stream finds none and reads from the start.
  PakIFStream in(path.c_str());
  if (!in.is_open()) return false;
  return read_(in);
}

bool AnimationOptimizedData::read_(io::IStream& in) {
  frames.clear();
  uint8_t reserved = 0;
  in.read_int8(&reserved);
  uint32_t count = 0;
  in.read_int32(&count);
  if (count == kCountFollows) in.read_int32(&count);
  // Records are read one by one, so a damaged count ends with the data.
  frames.reserve(io::IStream::reservable(count, sizeof(AnimationFrame)));
  for (uint32_t i = 0; i < count && in.good(); ++i) {
    AnimationFrame frame;
    // Each record opens with a byte that is read and dropped; without this read the fields after
    // it would be taken one byte too early.
    in.read_int8(&reserved);
    in.read_int32(&frame.left);
    in.read_int32(&frame.top);
    in.read_int32(&frame.right);
    in.read_int32(&frame.bottom);
    in.read_int32(&frame.offset_x);
    in.read_int32(&frame.offset_y);
    // A record cut short by the end of the data is dropped, while the whole ones before it stay.
    if (in.good()) frames.push_back(frame);
  }
  int32_t width = 0;
  int32_t height = 0;
  // The box size follows the records. It goes through locals, so frame_size keeps its former value
  // when the read fails.
  in.read_int32(&width);
  in.read_int32(&height);
  if (!in.good()) return false;
  frame_size = math::Dimensions2<int>(width, height);
  return true;
}

bool AnimationOptimizedData::save(const std::string& path) const {
  io::OFStream out;
  out.set_flags(io::Stream::raw);
  out.open(path.c_str(), kFileTruncate, 0);
  const uint8_t reserved = 0;
  out.write_int8(&reserved);
  const uint32_t count = static_cast<uint32_t>(frames.size());
  out.write_int32(&count);
  for (const AnimationFrame& frame : frames) {
    out.write_int8(&reserved);
    out.write_int32(&frame.left);
    out.write_int32(&frame.top);
    out.write_int32(&frame.right);
    out.write_int32(&frame.bottom);
    out.write_int32(&frame.offset_x);
    out.write_int32(&frame.offset_y);
  }
  out.write_int32(&frame_size.width);
  out.write_int32(&frame_size.height);
  out.close();
  return out.good();
}

AnimationRegularData::AnimationRegularData(const Loom::Image& image) {
  cut_(math::Dimensions2<int>(image.GetWidth(), image.GetHeight()),
       math::Dimensions2<int>(image.mCelColumns, image.mCelRows));
}

AnimationRegularData::AnimationRegularData(const math::Dimensions2<int>& image_size,
                                           const math::Dimensions2<int>& grid) {
  cut_(image_size, grid);
}

void AnimationRegularData::cut_(const math::Dimensions2<int>& image_size, const math::Dimensions2<int>& grid) {
  // The grid comes from manifests; a side of 0 (or less) would divide by zero.
  const int columns = grid.width > 0 ? grid.width : 1;
  const int rows = grid.height > 0 ? grid.height : 1;
  // The division drops the remainder: an image 100 wide in 3 columns gives frames 33 wide, and the
  // last pixel column belongs to no frame.
  frame_size = math::Dimensions2<int>(image_size.width / columns, image_size.height / rows);
  frames.clear();
  frames.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
  // The index of a cell is c * rows + r: with 2 columns and 3 rows, frame 4 is column 1, row 1.
  // The offsets keep their zeros, because a grid cell fills its whole box.
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      AnimationFrame frame;
      frame.left = c * frame_size.width;
      frame.top = r * frame_size.height;
      frame.right = frame.left + frame_size.width;
      frame.bottom = frame.top + frame_size.height;
      frames.push_back(frame);
    }
  }
}

}  // namespace loom
}  // namespace quern
