/*
 * Fatal libjpeg errors print their message and longjmp to the caller's setjmp instead of ending
 * the process.
 */
#include "framework/imagecodecs/jpeg_error.h"

namespace ImageCodecs {

namespace {

void ExitOnJpegError(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  // The cast holds only while pub stays the first member.
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

}  // namespace

jpeg_error_mgr* UseJpegErrorExit(JpegErrorManager* manager) {
  jpeg_error_mgr* err = jpeg_std_error(&manager->pub);
  err->error_exit = ExitOnJpegError;
  return err;
}

}  // namespace ImageCodecs
