// The same frame through Mesa over EGL surfaceless (llvmpipe on a machine without a GPU): a
// core 3.3 context drawing into a framebuffer object, read back with glReadPixels every frame.
#include <memory>

#include "d3d9_frame_scene.h"
#include "gl_peer.h"

namespace d3d9_frame {
namespace {

// The divisors 400 and 300 are half of kWidth and kHeight, so they must change with the frame
// size. x = 0 lands on -1 and x = 800 on 1.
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

// The discard drops fragments with no alpha, the counterpart of the device's alpha test of GREATER
// against 0.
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

// The field order and the 20-byte size must match the offsets vertex_stream() sets: position at 0,
// uv at 8, colour at 16.
struct Vertex {
  float x, y, u, v;
  uint8_t b, g, r, a;  // the ARGB word as bytes
};

class GlRenderer final : public FrameRenderer {
 public:
  bool init(const FrameScene& scene, std::string* renderer, std::string* error) {
    // open() makes the context current, so it has to succeed before any other GL call here.
    if (!peer_.open(kWidth, kHeight, kVertexShader, kFragmentShader, renderer, error)) return false;
    glUniform1i(glGetUniformLocation(peer_.program(), "tex"), 0);

    // The background takes slot 0, so sprite k sits in slot k + 1; draws_ stores slots of this
    // list.
    textures_.push_back(texture(kWidth, kHeight, scene.background));
    for (const std::vector<uint32_t>& s : scene.sprites) textures_.push_back(texture(kSpriteSize, kSpriteSize, s));

    add_quad(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    draws_.push_back(0);
    for (const Placed& p : scene.placed) {
      add_quad(p.x, p.y, kSpriteSize, kSpriteSize, p.tint);
      draws_.push_back(p.texture + 1);
    }
    // The buffer is sized once, after the last quad is added: 151 quads of 4 vertices of 20 bytes
    // make 12080 bytes, which frame() uploads whole.
    peer_.vertex_stream(vertices_.size() * sizeof(Vertex), sizeof(Vertex), 2);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (glGetError() != GL_NO_ERROR) {
      *error = "OpenGL reported an error while setting up";
      return false;
    }
    return true;
  }


  void frame() override {
    // The vertices go up every frame, as user-pointer draws send theirs.
    peer_.upload(vertices_.data(), vertices_.size() * sizeof(Vertex));
    // Quad i owns vertices 4i to 4i + 3. The order matters, since overlapping sprites blend over
    // what is already there, and the opaque background drawn first replaces the previous frame
    // without a clear.
    for (size_t i = 0; i < draws_.size(); ++i) {
      glBindTexture(GL_TEXTURE_2D, textures_[draws_[i]]);
      glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(4 * i), 4);
    }
    peer_.read_back();
  }

  std::vector<uint32_t> pixels() override { return peer_.pixels(); }

 private:
  GLuint texture(int w, int h, const std::vector<uint32_t>& argb) {
    return peer_.texture(w, h, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, argb.data(), GL_NEAREST);
  }

  // Pixel rows from the top; GL's rows count from the bottom, so y flips here.
  void add_quad(int x, int y, int w, int h, uint32_t tint) {
    // A sprite at y = 0 spans GL rows 600 down to 472.
    const float x0 = float(x), x1 = float(x + w), y0 = float(kHeight - y), y1 = float(kHeight - y - h);
    const uint8_t b = tint & 0xFF, g = (tint >> 8) & 0xFF, r = (tint >> 16) & 0xFF, a = tint >> 24;
    vertices_.push_back(Vertex{x0, y0, 0, 0, b, g, r, a});
    vertices_.push_back(Vertex{x1, y0, 1, 0, b, g, r, a});
    vertices_.push_back(Vertex{x0, y1, 0, 1, b, g, r, a});
    vertices_.push_back(Vertex{x1, y1, 1, 1, b, g, r, a});
  }

  bench::GlPeer peer_;
  std::vector<GLuint> textures_;
  std::vector<int> draws_;
  std::vector<Vertex> vertices_;
};

}  // namespace

FrameRenderer* make_gl_renderer(const FrameScene& scene, std::string* renderer, std::string* error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  // On failure the unique_ptr destroys the half-opened renderer; on success the caller owns the
  // result.
  if (!r->init(scene, renderer, error)) return nullptr;
  return r.release();
}

}  // namespace d3d9_frame
