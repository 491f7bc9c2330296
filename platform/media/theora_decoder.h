#pragma once
// An Ogg Theora stream read from a data source: headers, frame count, and the frames one after
// the other. Other logical streams (Vorbis audio among them) are passed over.
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdint>
#include <vector>

class TheoraDataSource;

namespace platform {
namespace media {

struct PlaneGeometry {
  int frame_width = 0, frame_height = 0;  // luma plane size
  int pic_x = 0, pic_y = 0, pic_width = 0, pic_height = 0;  // the shown part, from the top-left
  int chroma_x_shift = 1, chroma_y_shift = 1;
};

struct DecodedFrame {
  int number = 0;
  std::vector<uint8_t> y, u, v;  // whole planes, rows top-down, no padding
};

class TheoraDecoder {
 public:
  explicit TheoraDecoder(TheoraDataSource* source);
  ~TheoraDecoder();
  TheoraDecoder(const TheoraDecoder&) = delete;
  TheoraDecoder& operator=(const TheoraDecoder&) = delete;

  // Reads the headers and counts the frames; false when there is no usable Theora stream.
  bool open();
  // Back to the first frame.
  bool restart();
  // The next frame; false at the end of the stream. Frames numbered below planes_from are
  // decoded for their references only, without copying their planes.
  bool next(DecodedFrame& out, int planes_from);

  const PlaneGeometry& geometry() const { return geometry_; }
  int frame_count() const { return frame_count_; }
  // Seconds per frame.
  double frame_duration() const { return frame_duration_; }

 private:
  bool read_headers_();
  int count_frames_();
  bool feed_();
  void close_();

  TheoraDataSource* source_;
  ogg_sync_state sync_{};
  ogg_stream_state stream_{};
  bool have_stream_ = false;
  int serial_ = 0;
  th_info info_{};
  th_comment comment_{};
  th_setup_info* setup_ = nullptr;
  th_dec_ctx* decoder_ = nullptr;
  int next_number_ = 0;
  bool sync_ready_ = false;
  PlaneGeometry geometry_;
  int frame_count_ = 0;
  double frame_duration_ = 0.0;
};

}  // namespace media
}  // namespace platform
