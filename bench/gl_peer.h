#pragma once
// What the frame benchmarks against Mesa share: a core 3.3 context over EGL surfaceless (llvmpipe
// on a machine without a GPU) drawing into a framebuffer object read back with glReadPixels, the
// allocator set-up that keeps two renderers in one process from deciding each other's times, and
// the check that two frames are the same picture.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class GlPeer {
 public:
  GlPeer() = default;
  GlPeer(const GlPeer&) = delete;
  GlPeer& operator=(const GlPeer&) = delete;
  ~GlPeer();

  // Makes the context current, a width x height RGBA8 framebuffer bound and the program built
  // and in use; false with the reason otherwise. `renderer` gets GL_RENDERER.
  bool open(int width, int height, const char* vertex_shader, const char* fragment_shader, std::string* renderer,
            std::string* error);
  GLuint program() const { return program_; }
  // Another program over the same vertex shader, with the texture unit and frame size set; kept
  // until the peer closes. 0 when it does not build.
  GLuint add_program(const char* fragment_shader);

  // A texture kept until the peer closes, clamped at its edges.
  GLuint texture(int w, int h, GLenum internal_format, GLenum format, GLenum type, const void* data, GLint filter);

  // The vertex stream every draw reads: `position_floats` floats of position, two of texture
  // coordinates, then an ARGB word of colour, `bytes` in all; each frame sends its vertices
  // with upload().
  void vertex_stream(size_t bytes, GLsizei stride, GLint position_floats);
  void upload(const void* vertices, size_t bytes);

  // The frame into memory, as a program reading its picture back gets it.
  void read_back();
  // The last read-back as ARGB rows from the top; `upside_down` for a frame drawn with its top
  // row at GL's row 0.
  std::vector<uint32_t> pixels(bool upside_down = false) const;

 private:
  int width_ = 0, height_ = 0;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint program_ = 0, target_ = 0, framebuffer_ = 0, vao_ = 0, buffer_ = 0;
  std::string vertex_shader_;
  std::vector<GLuint> textures_, programs_;
  std::vector<uint32_t> pixels_;  // GL's row 0 first
};

// Large blocks from the heap and kept there: no renderer pays for mapping fresh pages per frame
// because of what the other one freed. The C library's allocator moves its mmap threshold up as
// large blocks are freed, so whichever renderer ran first would decide where the other's frame
// buffers come from (llvmpipe's time doubles with the wrong order). Call before anything allocates.
void fix_allocator_thresholds();

// The two sides round their products differently, and a pixel under many layers gathers up to
// one step per layer: most pixels agree within 1, a few reach 3 or 4. A different frame (a quad
// misplaced by a pixel, a wrong blend) breaks either bound at once.
struct Agreement {
  static constexpr int kLargestDifference = 4;  // per channel
  static constexpr int kUsualDifference = 2;
  static constexpr double kBeyondUsual = 0.001;  // of the pixels

  int max_difference = 0;
  size_t beyond_usual = 0;  // pixels with a channel more than kUsualDifference apart
  bool same_work(size_t pixels) const {
    return max_difference <= kLargestDifference && double(beyond_usual) <= kBeyondUsual * double(pixels);
  }
};
// Colour channels only: alpha is not compared.
Agreement compare_frames(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

}  // namespace bench
