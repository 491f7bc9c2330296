#pragma once
// libjpeg's standard error manager whose error exit prints the message and jumps back to the
// caller's setjmp. Functions that call setjmp on it keep only trivially destructible objects.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace ImageCodecs {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Fills the manager and answers it for the codec object's err field.
jpeg_error_mgr* UseJpegErrorExit(JpegErrorManager* manager);

}  // namespace ImageCodecs
