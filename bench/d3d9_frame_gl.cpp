// The same frame through Mesa over EGL surfaceless (llvmpipe on a machine without a GPU): a
// core 3.3 context drawing into a framebuffer object, read back with glReadPixels every frame.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <memory>

#include "d3d9_frame_scene.h"

namespace d3d9_frame {
namespace {

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 colour;
out vec2 v_uv;
out vec4 v_colour;
void main() {
  // Pixel coordinates, row 0 at the top, drawn bottom-up into the framebuffer.
  gl_Position = vec4(position.x / 400.0 - 1.0, position.y / 300.0 - 1.0, 0.0, 1.0);
  v_uv = uv;
  v_colour = colour;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D tex;
out vec4 result;
void main() {
  vec4 c = texture(tex, v_uv) * v_colour;
  if (c.a <= 0.0) discard;
  result = c;
}
)";

struct Vertex {
  float x, y, u, v;
  uint8_t b, g, r, a;  // the ARGB word as bytes
};

class GlRenderer final : public FrameRenderer {
 public:
  bool init(const FrameScene& scene, std::string* renderer, std::string* error) {
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) return fail(error, "no eglGetPlatformDisplayEXT");
    display_ = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr))
      return fail(error, "no surfaceless EGL display");
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(error, "no OpenGL API");
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(display_, config_attributes, &config, 1, &configs) || configs < 1)
      return fail(error, "no EGL config");
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, context_attributes);
    if (context_ == EGL_NO_CONTEXT) return fail(error, "no OpenGL 3.3 core context");
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return fail(error, "eglMakeCurrent failed");
    *renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));

    program_ = link();
    if (!program_) return fail(error, "the shaders did not build");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "tex"), 0);

    glGenTextures(1, &target_);
    glBindTexture(GL_TEXTURE_2D, target_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return fail(error, "incomplete framebuffer");
    glViewport(0, 0, kWidth, kHeight);

    textures_.push_back(texture(kWidth, kHeight, scene.background));
    for (const std::vector<uint32_t>& s : scene.sprites) textures_.push_back(texture(kSpriteSize, kSpriteSize, s));

    add_quad(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    draws_.push_back(0);
    for (const Placed& p : scene.placed) {
      add_quad(p.x, p.y, kSpriteSize, kSpriteSize, p.tint);
      draws_.push_back(p.texture + 1);
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, vertices_.size() * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8));
    // The colour bytes are B, G, R, A: a GL_BGRA attribute reads them as red, green, blue, alpha.
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(16));
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    pixels_.resize(static_cast<size_t>(kWidth) * kHeight);
    if (glGetError() != GL_NO_ERROR) return fail(error, "OpenGL reported an error while setting up");
    return true;
  }

  ~GlRenderer() override {
    if (context_ != EGL_NO_CONTEXT) {
      glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
      glDeleteTextures(1, &target_);
      glDeleteFramebuffers(1, &framebuffer_);
      glDeleteBuffers(1, &buffer_);
      glDeleteVertexArrays(1, &vao_);
      if (program_) glDeleteProgram(program_);
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
    }
    if (display_ != EGL_NO_DISPLAY) eglTerminate(display_);
  }

  void frame() override {
    // The vertices go up every frame, as user-pointer draws send theirs.
    glBufferSubData(GL_ARRAY_BUFFER, 0, vertices_.size() * sizeof(Vertex), vertices_.data());
    for (size_t i = 0; i < draws_.size(); ++i) {
      glBindTexture(GL_TEXTURE_2D, textures_[draws_[i]]);
      glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(4 * i), 4);
    }
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
  }

  std::vector<uint32_t> pixels() override {
    std::vector<uint32_t> top_down(pixels_.size());
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&top_down[static_cast<size_t>(y) * kWidth], &pixels_[static_cast<size_t>(kHeight - 1 - y) * kWidth],
                  4 * kWidth);
    return top_down;
  }

 private:
  static bool fail(std::string* error, const char* what) {
    *error = what;
    return false;
  }

  static GLuint compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    return ok ? s : 0;
  }

  static GLuint link() {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    return ok ? p : 0;
  }

  static GLuint texture(int w, int h, const std::vector<uint32_t>& argb) {
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
  }

  // Pixel rows from the top; GL's rows count from the bottom, so y flips here.
  void add_quad(int x, int y, int w, int h, uint32_t tint) {
    const float x0 = float(x), x1 = float(x + w), y0 = float(kHeight - y), y1 = float(kHeight - y - h);
    const uint8_t b = tint & 0xFF, g = (tint >> 8) & 0xFF, r = (tint >> 16) & 0xFF, a = tint >> 24;
    vertices_.push_back(Vertex{x0, y0, 0, 0, b, g, r, a});
    vertices_.push_back(Vertex{x1, y0, 1, 0, b, g, r, a});
    vertices_.push_back(Vertex{x0, y1, 0, 1, b, g, r, a});
    vertices_.push_back(Vertex{x1, y1, 1, 1, b, g, r, a});
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint program_ = 0, target_ = 0, framebuffer_ = 0, vao_ = 0, buffer_ = 0;
  std::vector<GLuint> textures_;
  std::vector<int> draws_;
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> pixels_;
};

}  // namespace

FrameRenderer* make_gl_renderer(const FrameScene& scene, std::string* renderer, std::string* error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->init(scene, renderer, error)) return nullptr;
  return r.release();
}

}  // namespace d3d9_frame
