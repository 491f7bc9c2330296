/*
 * Turns recorded Direct3D draws into OpenGL work once, then repeats that work for every frame.
 * Set-up opens the GL peer, then takes the records in order: each is checked for states the replay
 * covers, given a texture and a program from caches, and expanded into triangles in one shared
 * vertex array. A frame uploads that array, walks the draws setting only the state that changed,
 * and reads the picture back. One record outside the covered states fails the whole set-up with a
 * reason. The picture stays upside down in GL throughout, and the shader, scissor boxes, culling
 * and read-back all depend on that together.
 */
#include "recorded_frame_gl.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "gl_peer.h"

namespace bench {
namespace {

using platform::testing::d3d::DrawRecord;

// The positions are already projected, so multiplying by w cancels the division GL does
// afterwards, while w itself still gives perspective-correct interpolation of uv and colour. With
// a width of 640, x = 0 becomes 0.5 / 640 * 2 - 1, the centre of GL's first pixel.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;  // screen x and y from the top left, z, 1/w
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 colour;
uniform vec2 size;
out vec2 v_uv;
out vec4 v_colour;
void main() {
  // Direct3D's pixel centres lie on whole coordinates, GL's half a pixel further on. Rows keep
  // their numbers (the frame lies upside down in GL), so that GL's fill rule at its bottom-left
  // origin includes the edges Direct3D's top-left rule includes.
  vec2 ndc = (position.xy + 0.5) / size * 2.0 - 1.0;
  float w = 1.0 / position.w;
  gl_Position = vec4(ndc * w, position.z * w, w);
  v_uv = uv;
  v_colour = colour;
}
)";

// Stage 0 as the device combines it, one program per combination: each of colour and alpha
// selects one argument or modulates two (arguments: 0 diffuse, 2 texture), then the alpha test,
// all written into the shader rather than chosen by uniforms at every fragment.
std::string fragment_shader(const int colour_op[3], const int alpha_op[3], int alpha_test, float alpha_ref) {
  auto argument = [](int which) { return std::string(which == 2 ? "t" : "v_colour"); };
  // An op triple is {operation, first argument, second argument}. Modulation is what falls
  // through, so stage_op() must have refused other operations first: {D3DTOP_MODULATE, 2, 0}
  // becomes "t * v_colour".
  auto combine = [&](const int op[3]) {
    if (op[0] == D3DTOP_SELECTARG1) return argument(op[1]);
    if (op[0] == D3DTOP_SELECTARG2) return argument(op[2]);
    return argument(op[1]) + " * " + argument(op[2]);
  };
  // The parentheses around each combination matter: without them .rgb or .a would apply to the
  // last factor of a product only.
  std::string s =
      "#version 330 core\n"
      "in vec2 v_uv;\n"
      "in vec4 v_colour;\n"
      "uniform sampler2D tex;\n"
      "out vec4 result;\n"
      "void main() {\n"
      "  vec4 t = texture(tex, v_uv);\n"
      "  vec4 c = vec4((" + combine(colour_op) + ").rgb, (" + combine(alpha_op) + ").a);\n";
  // The shader discards on the opposite of the pass condition: code 1 (greater) discards on <=,
  // code 2 (greater or equal) on <. Alpha is first rounded to whole steps of 255, the scale of the
  // reference. With reference 128, an alpha of 128/255 is discarded under code 1 and kept under
  // code 2.
  if (alpha_test != 0) {
    char test[128];
    std::snprintf(test, sizeof test, "  if (floor(c.a * 255.0 + 0.5) %s %.1f) discard;\n", alpha_test == 1 ? "<=" : "<",
                  double(alpha_ref));
    s += test;
  }
  return s + "  result = c;\n}\n";
}

// Seven four-byte members without padding, 28 bytes. The order must match what vertex_stream()
// expects: four floats of position, two of texture coordinates, then the colour.
struct Vertex {
  float x, y, z, rhw, u, v;
  uint32_t colour;  // ARGB
};

// What a draw needs set; draws in a row with equal state set nothing.
struct DrawState {
  GLuint texture = 0;
  GLuint program = 0;  // the stage's combination and alpha test
  bool blend = false;
  GLenum source = GL_ONE, destination = GL_ZERO;
  // Operation, first and second argument, as stage_op() writes them. These and the alpha test
  // serve to find the program; apply() looks at the program alone.
  int colour_op[3] = {}, alpha_op[3] = {};
  // 0 for no test, 1 for greater, 2 for greater or equal.
  int alpha_test = 0;
  float alpha_ref = 0;
  int cull = D3DCULL_NONE;
  bool scissor = false;
  // Filled only when scissor is on and zero otherwise, so a rectangle recorded with the test off
  // does not make two states unequal.
  GLint box[4] = {};  // x, y, width, height

  bool operator==(const DrawState& o) const {
    return texture == o.texture && program == o.program && blend == o.blend && source == o.source && destination == o.destination &&
           std::memcmp(colour_op, o.colour_op, sizeof colour_op) == 0 &&
           std::memcmp(alpha_op, o.alpha_op, sizeof alpha_op) == 0 && alpha_test == o.alpha_test &&
           alpha_ref == o.alpha_ref && cull == o.cull && scissor == o.scissor &&
           std::memcmp(box, o.box, sizeof box) == 0;
  }
};

// A run of corners in the shared vertex array and the state to draw it with.
struct Draw {
  DrawState state;
  GLint first = 0;
  GLsizei count = 0;
};

// Gives false so that a caller can store the reason and leave in one statement.
bool fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

// Factors outside this list, those using destination alpha among them, give false and leave *gl as
// it was.
bool blend_factor(DWORD d3d, GLenum* gl) {
  switch (d3d) {
    case D3DBLEND_ZERO: *gl = GL_ZERO; return true;
    case D3DBLEND_ONE: *gl = GL_ONE; return true;
    case D3DBLEND_SRCCOLOR: *gl = GL_SRC_COLOR; return true;
    case D3DBLEND_INVSRCCOLOR: *gl = GL_ONE_MINUS_SRC_COLOR; return true;
    case D3DBLEND_SRCALPHA: *gl = GL_SRC_ALPHA; return true;
    case D3DBLEND_INVSRCALPHA: *gl = GL_ONE_MINUS_SRC_ALPHA; return true;
    case D3DBLEND_DESTCOLOR: *gl = GL_DST_COLOR; return true;
    case D3DBLEND_INVDESTCOLOR: *gl = GL_ONE_MINUS_DST_COLOR; return true;
    default: return false;
  }
}

// Operation and arguments of a stage-0 combination the shader covers.
bool stage_op(DWORD op, DWORD first, DWORD second, int out[3]) {
  // Both arguments must be known even when the operation selects just one. The comparison is
  // exact, so an argument carrying a modifier flag such as D3DTA_COMPLEMENT is refused too.
  const bool args_known = (first == D3DTA_DIFFUSE || first == D3DTA_TEXTURE || first == D3DTA_CURRENT) &&
                          (second == D3DTA_DIFFUSE || second == D3DTA_TEXTURE || second == D3DTA_CURRENT);
  if (!args_known || (op != D3DTOP_SELECTARG1 && op != D3DTOP_SELECTARG2 && op != D3DTOP_MODULATE)) return false;
  // At stage 0 the current colour is the diffuse one.
  out[0] = int(op);
  out[1] = first == D3DTA_TEXTURE ? 2 : 0;
  out[2] = second == D3DTA_TEXTURE ? 2 : 0;
  return true;
}

// The row-vector product Direct3D applies: v * m.
void transform(const D3DMATRIX& m, const float v[4], float out[4]) {
  // `out` must not be the same array as `v`: each result is written while all of v is still needed
  // for the next.
  for (int j = 0; j < 4; ++j) out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
}

// Holds GL names only; the peer owns the textures and programs behind them, so nothing is deleted
// here.
class Replay final : public RecordedFrameGl {
 public:
  bool init(const std::vector<DrawRecord>& records, int width, int height, std::string* renderer,
            std::string* error) {
    // The peer needs some program to open with, so it gets the plainest one, the diffuse colour
    // untested. Each draw then names its own.
    const int select_diffuse[3] = {D3DTOP_SELECTARG1, 0, 0};
    if (!peer_.open(width, height, kVertexShader, fragment_shader(select_diffuse, select_diffuse, 0, 0).c_str(), renderer,
                    error))
      return false;
    // Needs the context current, since add() creates textures and programs as it goes.
    for (const DrawRecord& r : records)
      if (!add(r, error)) return false;

    // Comes after the loop because the size of the stream is known only once every draw has added
    // its corners.
    peer_.vertex_stream(vertices_.size() * sizeof(Vertex), sizeof(Vertex), 4);
    // GL holds an error until it is asked for, so this one question covers all the set-up calls
    // before it.
    if (glGetError() != GL_NO_ERROR) return fail(error, "OpenGL reported an error while setting up");
    return true;
  }


  void frame() override {
    // The vertices go up every frame, as the device's user-pointer draws send theirs.
    peer_.upload(vertices_.data(), vertices_.size() * sizeof(Vertex));
    // Null makes the first draw set all of its state: GL still has what the previous frame's last
    // draw left, or what set-up bound.
    const DrawState* last = nullptr;
    for (const Draw& d : draws_) {
      if (!last || !(d.state == *last)) apply(d.state, last);
      last = &d.state;
      glDrawArrays(GL_TRIANGLES, d.first, d.count);
    }
    peer_.read_back();
  }

  void clear() override { glClear(GL_COLOR_BUFFER_BIT); }

  // Row 0 of the recorded screen was drawn at GL's row 0, hence the upside-down reading.
  std::vector<uint32_t> pixels() override { return peer_.pixels(true); }

 private:
  // Sets what differs from `last`, or everything when it is null. `last` must be the state GL
  // really holds, otherwise a needed change is skipped.
  void apply(const DrawState& s, const DrawState* last) {
    if (!last || s.texture != last->texture) glBindTexture(GL_TEXTURE_2D, s.texture);
    if (!last || s.program != last->program) glUseProgram(s.program);
    if (!last || s.blend != last->blend) (s.blend ? glEnable : glDisable)(GL_BLEND);
    if (!last || s.source != last->source || s.destination != last->destination)
      glBlendFunc(s.source, s.destination);
    if (!last || s.scissor != last->scissor) (s.scissor ? glEnable : glDisable)(GL_SCISSOR_TEST);
    if (s.scissor && (!last || std::memcmp(s.box, last->box, sizeof s.box) != 0))
      glScissor(s.box[0], s.box[1], s.box[2], s.box[3]);
    if (!last || s.cull != last->cull) {
      // With rows unflipped, the winding Direct3D culls is the one GL calls the back.
      if (s.cull == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // The corners (0,0), (0,10), (10,0) run counter-clockwise on a screen with y down, but
        // clockwise in GL with y up. For D3DCULL_CCW the front is therefore GL_CCW, which makes
        // this triangle a back face and culls it.
        glFrontFace(s.cull == D3DCULL_CCW ? GL_CCW : GL_CW);
      }
    }
  }

  // Checks a record and appends its draw. A refusal may come after some corners were already
  // added, so the object is of no use once this gives false.
  bool add(const DrawRecord& r, std::string* error) {
    const auto& rs = r.render_states;
    if (r.type != D3DPT_TRIANGLELIST && r.type != D3DPT_TRIANGLESTRIP && r.type != D3DPT_TRIANGLEFAN)
      return fail(error, "a draw of points or lines");
    // The shader interpolates colour across the triangle and writes all four channels, so only
    // Gouraud shading and a full write mask match it.
    if (rs[D3DRS_FOGENABLE] || rs[D3DRS_SPECULARENABLE] ||
        (rs[D3DRS_ALPHABLENDENABLE] && rs[D3DRS_BLENDOP] != D3DBLENDOP_ADD) || rs[D3DRS_COLORWRITEENABLE] != 0xF ||
        rs[D3DRS_SHADEMODE] != D3DSHADE_GOURAUD)
      return fail(error, "a render state not replayed (fog, specular, blend operation, write mask, shading)");
    if (r.stage_states[1][D3DTSS_COLOROP] != D3DTOP_DISABLE || r.stage_states[0][D3DTSS_TEXCOORDINDEX] != 0 ||
        (r.stage_states[0][D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED))
      return fail(error, "a second stage, another coordinate set or projected texture coordinates");

    DrawState s;
    s.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    // Checked even with blending off, because apply() sets the factors either way.
    if (!blend_factor(rs[D3DRS_SRCBLEND], &s.source) || !blend_factor(rs[D3DRS_DESTBLEND], &s.destination))
      return fail(error, "a blend factor not replayed");
    const auto& stage = r.stage_states[0];
    if (!stage_op(stage[D3DTSS_COLOROP], stage[D3DTSS_COLORARG1], stage[D3DTSS_COLORARG2], s.colour_op) ||
        !stage_op(stage[D3DTSS_ALPHAOP], stage[D3DTSS_ALPHAARG1], stage[D3DTSS_ALPHAARG2], s.alpha_op))
      return fail(error, "a texture-stage operation not replayed");
    if (rs[D3DRS_ALPHATESTENABLE]) {
      const DWORD f = rs[D3DRS_ALPHAFUNC];
      if (f != D3DCMP_GREATER && f != D3DCMP_GREATEREQUAL && f != D3DCMP_ALWAYS)
        return fail(error, "an alpha-test function not replayed");
      // D3DCMP_ALWAYS lets every pixel through, so it counts as no test.
      s.alpha_test = f == D3DCMP_GREATER ? 1 : f == D3DCMP_GREATEREQUAL ? 2 : 0;
      s.alpha_ref = float(rs[D3DRS_ALPHAREF] & 0xFF);
    }
    s.cull = int(rs[D3DRS_CULLMODE]);
    s.scissor = rs[D3DRS_SCISSORTESTENABLE] != 0;
    if (s.scissor) {
      // Right and bottom are exclusive: left 10 and right 50 give a width of 40. The top goes in
      // as GL's y unchanged because rows keep their numbers.
      const RECT& b = r.scissor;
      s.box[0] = b.left;
      s.box[1] = b.top;
      s.box[2] = b.right - b.left;
      s.box[3] = b.bottom - b.top;
    }
    // program() reads the operations and alpha test out of s, so they must be filled in by now.
    if (!texture(r, &s.texture, error) || !program(s, error)) return false;

    std::vector<Vertex> corners;
    if (!screen_vertices(r, &corners, error)) return false;
    // A draw without indices takes its vertices in order, so one loop serves both kinds.
    std::vector<uint32_t> order = r.indices;
    if (order.empty())
      for (uint32_t i = 0; i < corners.size(); ++i) order.push_back(i);
    Draw d;
    d.state = s;
    d.first = GLint(vertices_.size());
    // Lists, strips and fans all become separate triangles, so that every draw is a plain
    // GL_TRIANGLES range. In a strip, p = 0 takes entries 0, 1, 2 and p = 1 takes 1, 3, 2.
    for (UINT p = 0; p < r.primitive_count; ++p) {
      uint32_t a, b, c;
      if (r.type == D3DPT_TRIANGLELIST) {
        a = order[3 * p], b = order[3 * p + 1], c = order[3 * p + 2];
      } else if (r.type == D3DPT_TRIANGLESTRIP) {
        // Every other triangle of a strip keeps its winding by swapping two corners.
        a = order[p], b = order[p + 1 + (p & 1)], c = order[p + 2 - (p & 1)];
      } else {
        // Entry 0 is shared by the whole fan: p = 1 takes 0, 2, 3.
        a = order[0], b = order[p + 1], c = order[p + 2];
      }
      for (uint32_t i : {a, b, c}) {
        // Indices count within this draw's own vertices, not within the shared array.
        if (i >= corners.size()) return fail(error, "an index past the vertices");
        vertices_.push_back(corners[i]);
      }
    }
    d.count = GLsizei(vertices_.size()) - d.first;
    draws_.push_back(d);
    return true;
  }

  // The draw's vertices on the screen: pre-transformed ones as they are, others through the
  // world, view and projection matrices and the viewport.
  bool screen_vertices(const DrawRecord& r, std::vector<Vertex>* out, std::string* error) {
    const DWORD position = r.fvf & D3DFVF_POSITION_MASK;
    if (position != D3DFVF_XYZRHW && position != D3DFVF_XYZ) return fail(error, "a vertex position not replayed");
    if (position == D3DFVF_XYZ && r.render_states[D3DRS_LIGHTING]) return fail(error, "lit vertices");
    if (((r.fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) < 1 && r.textures[0])
      return fail(error, "a texture without coordinates");
    // Walks the fields in the fixed order of a flexible vertex format. A transformed position with
    // diffuse and one coordinate set has its colour at 16 and uv at 20, and needs a stride of at
    // least 28.
    UINT offset = position == D3DFVF_XYZRHW ? 16 : 12;
    if (r.fvf & D3DFVF_NORMAL) offset += 12;
    if (r.fvf & D3DFVF_PSIZE) offset += 4;
    const UINT diffuse = offset;
    if (r.fvf & D3DFVF_DIFFUSE) offset += 4;
    if (r.fvf & D3DFVF_SPECULAR) offset += 4;
    const UINT uv = offset;
    if (uv + 8 > r.stride && r.textures[0]) return fail(error, "a vertex shorter than its format");

    // Becomes world * view * projection, built row by row; wv is separate because transform()
    // cannot work in place. Pre-transformed vertices never use it.
    D3DMATRIX chain = r.world;
    if (position == D3DFVF_XYZ) {
      D3DMATRIX wv;
      for (int i = 0; i < 4; ++i) transform(r.view, r.world.m[i], wv.m[i]);
      for (int i = 0; i < 4; ++i) transform(r.projection, wv.m[i], chain.m[i]);
    }
    // The device applies the texture matrix to vertices it transforms itself only.
    const bool transform_uv = position == D3DFVF_XYZ && (r.stage_states[0][D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) != 0;
    const D3DVIEWPORT9& vp = r.viewport;
    for (UINT i = 0; i < r.vertex_count(); ++i) {
      Vertex v;
      const float p[4] = {r.vertex_float(i, 0), r.vertex_float(i, 4), r.vertex_float(i, 8), 1.0f};
      if (position == D3DFVF_XYZRHW) {
        v.x = p[0], v.y = p[1], v.z = p[2], v.rhw = r.vertex_float(i, 12);
      } else {
        float clip[4];
        transform(chain, p, clip);
        const float rhw = 1.0f / clip[3];
        // From -1..1 to the viewport, with y turned over: in a 640 x 480 viewport at the origin, a
        // projected (0, 1) lands on (320, 0), the middle of the top edge.
        v.x = vp.X + (1.0f + clip[0] * rhw) * 0.5f * float(vp.Width);
        v.y = vp.Y + (1.0f - clip[1] * rhw) * 0.5f * float(vp.Height);
        v.z = vp.MinZ + clip[2] * rhw * (vp.MaxZ - vp.MinZ);
        v.rhw = rhw;
      }
      // Opaque white leaves a texture unchanged when the stage modulates by it.
      v.colour = (r.fvf & D3DFVF_DIFFUSE) ? r.vertex_dword(i, diffuse) : 0xFFFFFFFFu;
      v.u = r.textures[0] ? r.vertex_float(i, uv) : 0.0f;
      v.v = r.textures[0] ? r.vertex_float(i, uv + 4) : 0.0f;
      if (transform_uv) {
        // Two coordinates enter the texture matrix as (u, v, 1, 1).
        const float in[4] = {v.u, v.v, 1.0f, 1.0f};
        float out[4];
        transform(r.texture_transforms[0], in, out);
        v.u = out[0];
        v.v = out[1];
      }
      out->push_back(v);
    }
    return true;
  }

  // The program of the draw's combination and alpha test, built the first time it is met.
  bool program(DrawState& s, std::string* error) {
    // Holds everything fragment_shader() reads, so draws share a program exactly when these values
    // agree. A new input to the shader must join the key.
    const auto key = std::make_tuple(s.colour_op[0], s.colour_op[1], s.colour_op[2], s.alpha_op[0], s.alpha_op[1],
                                     s.alpha_op[2], s.alpha_test, s.alpha_ref);
    auto found = programs_.find(key);
    if (found == programs_.end()) {
      const GLuint p = peer_.add_program(fragment_shader(s.colour_op, s.alpha_op, s.alpha_test, s.alpha_ref).c_str());
      if (!p) return fail(error, "a stage's shader did not build");
      found = programs_.emplace(key, p).first;
    }
    s.program = found->second;
    return true;
  }

  // The draw's texture in its own format, once per texture and sampler state.
  bool texture(const DrawRecord& r, GLuint* out, std::string* error) {
    IDirect3DBaseTexture9* base = r.textures[0];
    const auto& sampler = r.sampler_states[0];
    const DWORD filter = sampler[D3DSAMP_MAGFILTER], minify = sampler[D3DSAMP_MINFILTER];
    // GL keeps filter and wrap modes in the texture object, so one Direct3D texture used with two
    // sampler settings becomes two GL textures. The contents are read the first time a key is met.
    const auto key = std::make_tuple(base, filter, minify, sampler[D3DSAMP_ADDRESSU], sampler[D3DSAMP_ADDRESSV]);
    auto found = textures_.find(key);
    if (found != textures_.end()) {
      *out = found->second;
      return true;
    }
    GLuint t = 0;
    if (!base) {
      // Direct3D reads a missing texture as opaque black.
      const uint32_t black = 0xFF000000u;
      t = peer_.texture(1, 1, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, &black, GL_NEAREST);
    } else {
      // Must come before the cast below, which is valid for two-dimensional textures only.
      if (base->GetType() != D3DRTYPE_TEXTURE) return fail(error, "a texture not two-dimensional");
      auto* texture = static_cast<IDirect3DTexture9*>(base);
      // With one level the mip filter has nothing to choose from.
      if (filter != minify || (filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) ||
          (sampler[D3DSAMP_MIPFILTER] != D3DTEXF_NONE && texture->GetLevelCount() > 1))
        return fail(error, "a filter not replayed");
      D3DSURFACE_DESC desc;
      D3DLOCKED_RECT locked;
      if (FAILED(texture->GetLevelDesc(0, &desc)) || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return fail(error, "a texture that cannot be read");
      const int w = int(desc.Width), h = int(desc.Height);
      const int bytes = desc.Format == D3DFMT_R5G6B5 ? 2 : 4;
      std::vector<uint8_t> rows(size_t(w) * h * bytes);
      // Locked rows may be padded to a pitch wider than the picture, so they are copied one by one
      // into a tightly packed block.
      for (int y = 0; y < h; ++y)
        std::memcpy(&rows[size_t(y) * w * bytes], static_cast<const uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch,
                    size_t(w) * bytes);
      // Nothing returns between the lock and here, so a format or address mode refused below does
      // not leave the texture locked.
      texture->UnlockRect(0);
      const GLint gl_filter = filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
      switch (desc.Format) {
        case D3DFMT_R5G6B5:
          t = peer_.texture(w, h, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, rows.data(), gl_filter);
          break;
        case D3DFMT_A8R8G8B8:
          t = peer_.texture(w, h, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, rows.data(), gl_filter);
          break;
        // GL_RGB8 drops the unused fourth byte, so alpha samples as 1 whatever the byte holds.
        case D3DFMT_X8R8G8B8:
          t = peer_.texture(w, h, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, rows.data(), gl_filter);
          break;
        default:
          return fail(error, "a texture format not replayed");
      }
      for (auto [d3d, gl] : {std::make_pair(sampler[D3DSAMP_ADDRESSU], GL_TEXTURE_WRAP_S),
                             std::make_pair(sampler[D3DSAMP_ADDRESSV], GL_TEXTURE_WRAP_T)}) {
        if (d3d != D3DTADDRESS_CLAMP && d3d != D3DTADDRESS_WRAP) return fail(error, "an address mode not replayed");
        // Acts on the bound texture, so it relies on peer_.texture() leaving the new one bound,
        // and it replaces the edge clamping set there.
        glTexParameteri(GL_TEXTURE_2D, gl, d3d == D3DTADDRESS_WRAP ? GL_REPEAT : GL_CLAMP_TO_EDGE);
      }
    }
    // Reached only when every check passed, so a refused texture is never remembered.
    textures_.emplace(key, t);
    *out = t;
    return true;
  }

  GlPeer peer_;
  // Colour operation and arguments, alpha operation and arguments, alpha-test code, reference.
  std::map<std::tuple<int, int, int, int, int, int, int, float>, GLuint> programs_;
  std::map<std::tuple<IDirect3DBaseTexture9*, DWORD, DWORD, DWORD, DWORD>, GLuint> textures_;
  // The corners of all draws back to back; each Draw finds its own by first and count.
  std::vector<Vertex> vertices_;
  std::vector<Draw> draws_;
};

}  // namespace

std::unique_ptr<RecordedFrameGl> make_recorded_frame_gl(const std::vector<DrawRecord>& draws, int width, int height,
                                                        std::string* renderer, std::string* error) {
  // On failure the half-built object goes away here and takes the peer with it; the caller gets
  // just the reason.
  std::unique_ptr<Replay> r(new Replay());
  if (!r->init(draws, width, height, renderer, error)) return nullptr;
  return r;
}

}  // namespace bench
