#pragma once
// A frame shown in a native window of another size keeps its shape: as large as fits, centred,
// with bars on the sides left over. The pointer is reported in the frame's own pixels, so the
// program sees the window it drew into whatever size the desktop gives it; the bars lie outside
// that window.
#include "win32/base.h"

namespace platform {
namespace window {

// Where a frame of frame_w x frame_h shows in an output of out_w x out_h; the whole output for
// an empty frame or output.
RECT letterbox(int frame_w, int frame_h, int out_w, int out_h);

// A point of the output (out_w x out_h, the window's own units) as a pixel of the frame. Points
// on the bars, or beyond the output, fall outside the frame, on the side where they lie.
POINT frame_point(int x, int y, int frame_w, int frame_h, int out_w, int out_h);

// The output point that shows a pixel of the frame (the middle of the pixels that show it when
// the frame is drawn larger): frame_point gives that pixel back. Pixels outside the frame map
// the same way, beyond the picture.
POINT output_point(int x, int y, int frame_w, int frame_h, int out_w, int out_h);

}  // namespace window
}  // namespace platform
