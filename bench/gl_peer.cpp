/*
 * Runs an OpenGL 3.3 core context without a window, renders into a texture-backed framebuffer and
 * copies the result to memory, so a benchmark can time and compare it. open() comes first and
 * leaves the context, program and framebuffer bound; textures and the vertex stream are made next,
 * and each frame then goes through upload(), the caller's own draw calls and read_back(). The
 * methods rely on those bindings staying in place instead of binding again. The free functions at
 * the end set allocator limits and measure how far two pictures differ.
 */
#include "gl_peer.h"

#include <EGL/eglext.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

// Returns false so that a failing step can record its reason and leave in one statement.
bool fail(std::string* error, const char* what) {
  *error = what;
  return false;
}

// Returns 0 on a compile error, a value GL never gives to a real shader, so callers can test the
// name itself.
GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  glDeleteShader(s);
  return 0;
}

// Returns 0 if either shader or the link fails, with nothing left behind.
GLuint link(const char* vertex_shader, const char* fragment_shader) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex_shader), fs = compile(GL_FRAGMENT_SHADER, fragment_shader);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // A shader attached to a program is only marked for deletion and lives until the program goes,
  // so this is allowed even before the link status is read.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) return p;
  glDeleteProgram(p);
  return 0;
}

}  // namespace

// Can stop at any step; the members set so far stay for the destructor, which checks what exists.
bool GlPeer::open(int width, int height, const char* vertex_shader, const char* fragment_shader,
                  std::string* renderer, std::string* error) {
  width_ = width;
  height_ = height;
  // An extension function, so its address has to be looked up at run time.
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) return fail(error, "no eglGetPlatformDisplayEXT");
  display_ = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr))
    return fail(error, "no surfaceless EGL display");
  // EGL creates OpenGL ES contexts unless told otherwise, so this must precede eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) return fail(error, "no OpenGL API");
  // No pbuffer is ever made. The surface type is named because EGL otherwise looks for configs
  // that support windows.
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config;
  EGLint configs = 0;
  if (!eglChooseConfig(display_, config_attributes, &config, 1, &configs) || configs < 1)
    return fail(error, "no EGL config");
  const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION,       3,
                                       EGL_CONTEXT_MINOR_VERSION,       3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                       EGL_NONE};
  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, context_attributes);
  if (context_ == EGL_NO_CONTEXT) return fail(error, "no OpenGL 3.3 core context");
  // With no surface there is no default framebuffer to draw to, hence the framebuffer object
  // below.
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return fail(error, "eglMakeCurrent failed");
  *renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));

  // Kept as a copy so that add_program() can link further fragment shaders against it.
  vertex_shader_ = vertex_shader;
  program_ = link(vertex_shader, fragment_shader);
  if (!program_) return fail(error, "the shaders did not build");
  glUseProgram(program_);

  glGenTextures(1, &target_);
  glBindTexture(GL_TEXTURE_2D, target_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return fail(error, "incomplete framebuffer");
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  pixels_.resize(static_cast<size_t>(width) * height);
  if (glGetError() != GL_NO_ERROR) return fail(error, "OpenGL reported an error while setting up");
  return true;
}

// GL objects are deleted while the context is still current, then the context goes and the display
// last. Names that are still 0 are ignored by the delete calls.
GlPeer::~GlPeer() {
  if (context_ != EGL_NO_CONTEXT) {
    if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glDeleteTextures(1, &target_);
    glDeleteFramebuffers(1, &framebuffer_);
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    for (GLuint p : programs_) glDeleteProgram(p);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  if (display_ != EGL_NO_DISPLAY) eglTerminate(display_);
}

// Links another fragment shader with the vertex shader given to open(). Returns 0 on failure;
// otherwise the destructor deletes the program.
GLuint GlPeer::add_program(const char* fragment_shader) {
  const GLuint p = link(vertex_shader_.c_str(), fragment_shader);
  if (!p) return 0;
  programs_.push_back(p);
  // glUniform calls act on the program in use, so the new one is selected briefly and the main one
  // restored. A uniform the shader lacks has location -1, which GL ignores.
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "tex"), 0);
  glUniform2f(glGetUniformLocation(p, "size"), float(width_), float(height_));
  glUseProgram(program_);
  return p;
}

GLuint GlPeer::texture(int w, int h, GLenum internal_format, GLenum format, GLenum type, const void* data,
                       GLint filter) {
  GLuint t;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows are tightly packed. The default alignment of 4 would misread, for example, a one-byte
  // format 3 pixels wide.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internal_format, w, h, 0, format, type, data);
  // The default minifying filter expects mipmaps, and with a single level the texture would be
  // incomplete. The new texture stays bound on return.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  textures_.push_back(t);
  return t;
}

void GlPeer::vertex_stream(size_t bytes, GLsizei stride, GLint position_floats) {
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &buffer_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  // Reserves storage without contents; bytes is the most a later upload() may send.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
  // Byte offsets within a vertex. With 2 position floats uv starts at 8 and colour at 16; with 3
  // they start at 12 and 20.
  const size_t uv = 4 * static_cast<size_t>(position_floats), colour = uv + 8;
  glVertexAttribPointer(0, position_floats, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(uv));
  // The ARGB word's bytes are B, G, R, A: a GL_BGRA attribute reads them as red, green, blue, alpha.
  glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(colour));
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
}

// Writes to whichever array buffer is bound, which is the one vertex_stream() left there.
void GlPeer::upload(const void* vertices, size_t bytes) {
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices);
}

// Reading into client memory makes GL finish the drawing first, so a timed frame includes its
// fill.
void GlPeer::read_back() { glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data()); }

// GL delivers the bottom row first, so the copy takes row height_ - 1 - y for row y. With
// upside_down the rows are returned as read.
std::vector<uint32_t> GlPeer::pixels(bool upside_down) const {
  if (upside_down) return pixels_;
  std::vector<uint32_t> top_down(pixels_.size());
  for (int y = 0; y < height_; ++y)
    std::memcpy(&top_down[static_cast<size_t>(y) * width_], &pixels_[static_cast<size_t>(height_ - 1 - y) * width_],
                4 * static_cast<size_t>(width_));
  return top_down;
}

// Setting these also stops glibc from adjusting the thresholds while the program runs. The larger
// value, 512 << 20, is 2^29 and fits mallopt's int argument.
void fix_allocator_thresholds() {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

Agreement compare_frames(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  Agreement r;
  // Pictures of different sizes cannot be paired pixel by pixel, so they get the worst result:
  // difference 255 and every pixel of the larger one beyond the usual.
  if (a.size() != b.size()) {
    r.max_difference = 255;
    r.beyond_usual = std::max(a.size(), b.size());
    return r;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    int worst = 0;
    // Shifts 0, 8 and 16 cover blue, green and red and leave alpha out. 0xFF102030 against
    // 0x00122030 gives 2, from red alone.
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
    r.max_difference = std::max(r.max_difference, worst);
    // Counts a pixel once, by its worst channel, however many channels are off.
    if (worst > Agreement::kUsualDifference) ++r.beyond_usual;
  }
  return r;
}

}  // namespace bench
