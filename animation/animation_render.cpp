// Drawing an animation: the scene turned into one chunk of triangles per drawable object, drawn
// farthest first, either projected here and batched, or handed to the device in model space.
#include <algorithm>
#include <array>
#include <cmath>

#include "animation/animation.h"
#include "animation/camera_matrices.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/tri_vertex.h"
#include "framework/media/trunc_int.h"
#include "q/scope_profiler.h"

namespace quern::loom::a3d {

namespace {

using Vector3f = math::Vector3<float>;

static_assert(sizeof(ChunkVertex) == sizeof(Loom::TriVertex), "chunks are drawn as the context's triangles");

// The shared buffer has room for 5000 * 3 = 15000 vertices. render_t leaves out a chunk larger
// than this, since a chunk is not split across batches.
constexpr int kMaxTriangles = 5000;
// A batch holding more than this takes no further chunk.
constexpr int kBatchJoinLimit = 1000;
constexpr float kFar = 1000000.0f;

// The process-wide triangle buffer the transformed path collects a batch in.
std::array<Loom::TriVertex, kMaxTriangles * 3>& triangle_buffer() {
  // Every batch starts again at the front of this one buffer, so its triangles last only until the
  // next batch is filled, and two render_t calls must not overlap.
  static std::array<Loom::TriVertex, kMaxTriangles * 3> buffer{};
  return buffer;
}

Loom::TriVertex corner_of(const ChunkVertex& v) {
  Loom::TriVertex t;
  t.x = v.x;
  t.y = v.y;
  t.z = v.z;
  t.rhw = v.rhw;
  t.u = v.u;
  t.v = v.v;
  t.u2 = v.second_u;
  t.v2 = v.second_v;
  t.color = v.color;
  return t;
}

math::Matrix4 scaling(float x, float y, float z) {
  math::Matrix4 m;
  m.scale(math::Vector4<float>(x, y, z, 1));
  return m;
}

// Vertices are rows multiplied from the left (see project), so a acts on a point before b does.
math::Matrix4 product(const math::Matrix4& a, const math::Matrix4& b) {
  math::Matrix4 out;
  return multiply(out, a, b);
}

// Sprites are drawn upright: a quarter turn about x, then the base matrix.
math::Matrix4 sprite_placement(const quern::g::TransformationController& transform) {
  // With rows on the left this takes (x, y, z) to (x, -z, y): a quad corner at (1, 2, 0) lands at
  // (1, 0, 2), so the quad's height runs along z before the base matrix applies.
  const float angle = 1.5707964f;
  const float c = std::cos(angle), s = std::sin(angle);
  math::Matrix4 r;
  r(1, 1) = c;
  r(1, 2) = s;
  r(2, 1) = -s;
  r(2, 2) = c;
  return product(r, transform.matrix());
}

// Exact comparison, as the result decides whether cached chunks are reused. A NaN element differs
// from itself, so such a view makes get_render_chunks_ut rebuild on each call.
bool same(const math::Matrix4& a, const math::Matrix4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (a(r, c) != b(r, c)) return false;
  return true;
}

bool finite(const math::Matrix4& m) {
  for (const auto& row : m.e)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

bool drawable(const Object& object) {
  const Material& material = object.material();
  return material.diffuse_map().texture() && material.alpha() > 0 && object.visibility() > 0;
}

bool second_map_used(const Map& map) { return !map.texture_name().empty() || !map.frames().empty(); }

// The object's triangles in model space, three vertices each, and the point its depth is taken
// at; false when it has nothing to draw.
bool model_triangles(const Object& object, std::vector<ChunkVertex>& out, Vector3f& reference) {
  std::vector<MeshVertex> mesh;
  switch (object.geometry_kind()) {
    case sprite: {
      ChunkVertex quad[6];
      if (!object.material().diffuse_map().sprite_quad(quad)) return false;
      out.assign(quad, quad + 6);
      reference = Vector3f();
      return true;
    }
    case static_mesh: {
      if (object.mesh().indices().empty()) return false;
      ScopeProfiler scope("a3d::Animation::render.create_static_mesh_chunks");
      object.mesh().triangles(mesh);
      reference = object.mesh().centre();
      break;
    }
    case morph_mesh: {
      if (object.morph().indices().empty()) return false;
      ScopeProfiler scope("a3d::Animation::render.create_morph_mesh_chunks");
      if (!object.morph().triangles(mesh) || !object.morph().centre(reference)) return false;
      break;
    }
    default:
      return false;
  }
  out.reserve(mesh.size());
  for (const MeshVertex& m : mesh) {
    ChunkVertex v;
    v.x = m.position.x;
    v.y = m.position.y;
    v.z = m.position.z;
    // A mesh vertex has one uv pair; both coordinate sets start from it and part only through the
    // texture matrices of the two maps.
    v.u = v.second_u = m.uv.x;
    v.v = v.second_v = m.uv.y;
    v.color = m.color;
    out.push_back(v);
  }
  return true;
}

// Projects a model-space vertex through m; false when it comes out non-finite (an empty
// viewport, equal planes, or w 0), which no rasterizer may see.
bool project(ChunkVertex& v, const math::Matrix4& m) {
  const float px = v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0) + m(3, 0);
  const float py = v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1) + m(3, 1);
  const float pz = v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2) + m(3, 2);
  const float pw = v.x * m(0, 3) + v.y * m(1, 3) + v.z * m(2, 3) + m(3, 3);
  // A w of 0 makes this infinite, which the test at the end catches. With px 200 and pw 2, rhw is
  // 0.5 and x becomes 200 * 0.5 - 0.5 = 99.5, half a pixel back from 100.
  v.rhw = 1 / pw;
  v.x = px * v.rhw - 0.5f;
  v.y = py * v.rhw - 0.5f;
  v.z = pz * v.rhw;
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.rhw);
}

bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// How one chunk is drawn, worked out from its material and the call's colour and overrides.
struct ChunkState {
  Loom::Color color{-1, -1, -1, -1};
  Loom::Image* texture = nullptr;
  Loom::Image* second = nullptr;
  int draw_mode = -1;
  bool two_sided = false;
  bool wrap_u = false, wrap_v = false, second_wrap_u = false, second_wrap_v = false;

  // A texture with a side that is no power of two, such as 96 by 64, joins nothing, so no two of
  // its chunks share a draw call. Textures are compared by pointer, and two null second maps count
  // as equal.
  bool joins(const ChunkState& o) const {
    return texture && is_power_of_two(texture->GetWidth()) && is_power_of_two(texture->GetHeight()) &&
           color == o.color && draw_mode == o.draw_mode && two_sided == o.two_sided && second == o.second &&
           texture == o.texture;
  }

  void apply(Loom::Graphics& g) const {
    g.SetColor(color);
    g.SetDrawMode(draw_mode);
    g.SetTwoSided(two_sided);
    g.SetTextureWrapU(wrap_u);
    g.SetTextureWrapV(wrap_v);
    g.SetSecondTextureWrapU(second_wrap_u);
    g.SetSecondTextureWrapV(second_wrap_v);
    g.SetTexture(second);
  }
};

// The filter and alpha tests, then the state; false when the chunk is not drawn.
bool chunk_state(const Material& material, float chunk_alpha, int red, int green, int blue, int alpha,
                 int draw_mode, int filter, ChunkState& state) {
  // A filter of -1 lets every mode through. It is compared with the material's own mode, not with
  // the draw_mode override, so an override does not change which chunks pass.
  if (filter != -1 && filter != material.draw_mode()) return false;
  // Alpha 200 with a chunk alpha of 0.5 gives 200 * 127.5 / 255 = 100. Truncation turns a result
  // under 1 into 0, and the chunk is then dropped.
  const int a = Loom::TruncToInt(static_cast<float>(alpha) * (chunk_alpha * 255.0f) / 255.0f);
  const Map& diffuse = material.diffuse_map();
  if (a <= 0 || !diffuse.texture()) return false;
  // Channels are taken as bytes before scaling: a colour set by a controller or a caller
  // outside 0 to 255 cannot overflow the products.
  const Loom::Color& c = material.diffuse_color();
  // Masking keeps the low byte: 128 by 200 gives 25600 / 255 = 100, while 256 wraps to 0 and -1
  // counts as 255.
  const auto scaled = [](int channel, int by) { return (channel & 0xFF) * (by & 0xFF) / 255; };
  state.color = Loom::Color(scaled(c.mRed, red), scaled(c.mGreen, green), scaled(c.mBlue, blue), a);
  state.texture = diffuse.texture().get();
  state.second = material.second_map().texture().get();
  state.draw_mode = draw_mode != -1 ? draw_mode : material.draw_mode();
  state.two_sided = material.two_sided();
  state.wrap_u = diffuse.wrap_u();
  state.wrap_v = diffuse.wrap_v();
  state.second_wrap_u = material.second_map().wrap_u();
  state.second_wrap_v = material.second_map().wrap_v();
  return true;
}

// The context's state a draw changes and gives back.
struct SavedState {
  // Must be built before the draw changes anything. No destructor restores the state, so the
  // caller has to run the restore functions itself before it returns.
  explicit SavedState(Loom::Graphics& graphics)
      : g(graphics),
        draw_mode(g.GetDrawMode()),
        tint(g.GetTintImages()),
        two_sided(g.GetTwoSided()),
        wrap_u(g.GetTextureWrapU()),
        wrap_v(g.GetTextureWrapV()),
        second_wrap_u(g.GetSecondTextureWrapU()),
        second_wrap_v(g.GetSecondTextureWrapV()) {}

  // Saves the context's fog and at once switches to the animation's, so restore_fog is meaningful
  // only after this has run.
  void save_fog(const Fog& fog) {
    fog_enabled = g.GetFogEnabled();
    fog_density = g.GetFogDensity();
    fog_color = g.GetFogColor();
    g.SetFogEnabled(fog.enabled());
    g.SetFogDensity(fog.density());
    g.SetFogColor(fog.color());
  }
  void restore_fog() {
    g.SetFogEnabled(fog_enabled);
    g.SetFogDensity(fog_density);
    g.SetFogColor(fog_color);
  }
  void restore_sides_and_wraps() {
    g.SetTwoSided(two_sided);
    g.SetTextureWrapU(wrap_u);
    g.SetTextureWrapV(wrap_v);
    g.SetSecondTextureWrapU(second_wrap_u);
    g.SetSecondTextureWrapV(second_wrap_v);
  }

  // Declared first because the initialisers read the other values through this member, and members
  // are initialised in declaration order.
  Loom::Graphics& g;
  int draw_mode;
  bool tint, two_sided, wrap_u, wrap_v, second_wrap_u, second_wrap_v;
  bool fog_enabled = false;
  float fog_density = 0;
  Loom::Color fog_color;
};

// Triangles of equal state collected for one draw call.
struct Batch {
  ChunkState state;
  int triangles = 0;
  // Inverted, so that the first vertex replaces all four limits. flush leaves them alone, and the
  // caller runs reset_bounds before filling the next batch, or the old extent would be carried
  // into its visibility test.
  float min_x = kFar, min_y = kFar, max_x = -kFar, max_y = -kFar;

  void reset_bounds() {
    min_x = min_y = kFar;
    max_x = max_y = -kFar;
  }

  // Draws what it holds unless it lies wholly outside the destination; empties it either way.
  void flush(Loom::Graphics& g) {
    // Touching an edge counts as inside: with a destination 800 wide, a batch whose min_x is 800
    // passes and one at 801 is skipped. Without a destination image nothing is drawn.
    Loom::Image* dest = g.GetDestImage();
    if (triangles > 0 && dest && max_x >= 0 && max_y >= 0 && dest->GetWidth() >= min_x &&
        dest->GetHeight() >= min_y) {
      ScopeProfiler scope("a3d::Animation::render.DrawTrianglesTex");
      state.apply(g);
      const auto* corners = reinterpret_cast<const Loom::TriVertex(*)[3]>(triangle_buffer().data());
      g.DrawTrianglesTex(state.texture, corners, triangles);
      g.SetTexture(nullptr);
    }
    triangles = 0;
  }
};

}  // namespace

void Animation::render(Loom::Graphics& g, const math::Matrix4& transformation, float time, int red, int green,
                       int blue, int alpha, int draw_mode, int filter) {
  ScopeProfiler scope("a3d::Animation::render");
  if (render_untransformed)
    render_ut(g, transformation, time, red, green, blue, alpha, draw_mode, filter);
  else
    render_t(g, transformation, time, red, green, blue, alpha, draw_mode, filter);
}

// Each *= adds a step that is applied later: view, y flip, projection, then the viewport with
// depth 0 to 1. Without a camera only the flip remains, so model units act as pixels with y
// downward.
math::Matrix4 Animation::camera_chain() const {
  if (!current_camera) return scaling(1, -1, 1);
  const Camera::Viewport& vp = current_camera->viewport();
  math::Matrix4 chain = current_camera->view();
  chain *= scaling(1, -1, 1);
  chain *= current_camera->projection();
  chain *= viewport_matrix(vp.left, vp.top, vp.right - vp.left, vp.bottom - vp.top, 0, 1);
  return chain;
}

void Animation::get_render_chunks(float time) {
  ScopeProfiler scope("a3d::Animation::get_render_chunks");
  // The chunks hold nothing of the call's colour, overrides or 2D transformation, which render_t
  // applies afterwards, so the time alone decides whether they are reused.
  if (time == chunks_time) return;
  set_time(time);
  chunks_time = time;
  render_chunks.clear();
  render_chunks.reserve(objects.size());

  const math::Matrix4 chain = camera_chain();

  for (const ObjectPtr& object : objects) {
    if (!object || !drawable(*object)) continue;
    auto chunk = std::make_shared<RenderChunk>();
    // The chunk keeps a bare pointer to a material that belongs to the object, so chunks must not
    // be used once their objects are gone.
    Material& material = object->material();
    chunk->material = &material;
    chunk->alpha = material.alpha() * object->visibility();
    math::Matrix4 m = product(object->transform().transformation(), chain);
    if (object->geometry_kind() == sprite) m = product(sprite_placement(object->transform()), m);

    std::vector<ChunkVertex> model;
    Vector3f reference;
    if (model_triangles(*object, model, reference)) {
      const Map& diffuse = material.diffuse_map();
      const Map& second = material.second_map();
      const bool sprite_vertices = object->geometry_kind() == sprite;
      const bool second_used = second_map_used(second);
      chunk->vertices.reserve(model.size());
      for (size_t i = 0; i + 2 < model.size(); i += 3) {
        ChunkVertex corners[3] = {model[i], model[i + 1], model[i + 2]};
        bool kept = true;
        for (ChunkVertex& v : corners) {
          // Copied first because texture_coordinates overwrites v.u and v.v, and the second map
          // needs the original pair too.
          const float u = v.u, t = v.v;
          // One bad corner drops the whole triangle. This also keeps NaN out of max_depth, which
          // the sort below relies on for a consistent order.
          kept = project(v, m) && kept;
          texture_coordinates(diffuse.texture_matrix(), u, t, v.u, v.v);
          if (second_used)
            texture_coordinates(second.texture_matrix(), u, t, v.second_u, v.second_v);
          else
            v.second_u = v.second_v = 0;
          if (sprite_vertices) v.color = 0;
        }
        if (!kept) continue;
        for (const ChunkVertex& v : corners) {
          chunk->max_depth = std::max(chunk->max_depth, v.z);
          chunk->vertices.push_back(v);
        }
      }
    }
    // Behind the camera.
    if (current_camera && chunk->max_depth < 0) continue;
    render_chunks.push_back(chunk);
  }

  const auto present = std::stable_partition(render_chunks.begin(), render_chunks.end(),
                                             [](const std::shared_ptr<RenderChunk>& c) { return c != nullptr; });
  // Stable, so chunks of equal depth keep the order of objects: depths 0.2, 0.9, 0.2 draw as the
  // second, the first, then the third.
  std::stable_sort(render_chunks.begin(), present,
                   [](const std::shared_ptr<RenderChunk>& a, const std::shared_ptr<RenderChunk>& b) {
                     return a->max_depth > b->max_depth;
                   });
}

void Animation::render_t(Loom::Graphics& g, const math::Matrix4& transformation, float time, int red, int green,
                         int blue, int alpha, int draw_mode, int filter) {
  ScopeProfiler scope("a3d::Animation::render_t");
  SavedState saved(g);
  g.SetTintImages(true);
  get_render_chunks(time);
  saved.save_fog(fog);

  auto& buffer = triangle_buffer();
  Batch batch;
  for (const std::shared_ptr<RenderChunk>& chunk : render_chunks) {
    if (!chunk || !chunk->material) continue;
    const int triangles = static_cast<int>(chunk->vertices.size() / 3);
    if (triangles > kMaxTriangles) continue;
    ChunkState state;
    if (!chunk_state(*chunk->material, chunk->alpha, red, green, blue, alpha, draw_mode, filter, state)) continue;
    // With 900 held and 200 coming the batch grows to 1100, but the next chunk then finds more
    // than 1000 held and starts a new batch. With 1000 held, 4000 more just fit and 4001 do not.
    if (batch.triangles > 0 && !(batch.state.joins(state) && batch.triangles <= kBatchJoinLimit &&
                                 batch.triangles + triangles <= kMaxTriangles)) {
      batch.flush(g);
      batch.reset_bounds();
    }
    batch.state = state;
    ScopeProfiler copy("a3d::Animation::render.copy_triangles");
    Loom::TriVertex* out = buffer.data() + batch.triangles * 3;
    for (size_t i = 0; i < static_cast<size_t>(triangles) * 3; ++i, ++out) {
      // A copy, since the cached chunk must keep its projected position: a later call at the same
      // time may bring another transformation.
      ChunkVertex v = chunk->vertices[i];
      const float x = v.x, y = v.y;
      // Only the flat part of the matrix is used, and z and rhw stay as projected. x and y were
      // saved because v.y needs the x from before this line.
      v.x = x * transformation(0, 0) + y * transformation(1, 0) + transformation(3, 0);
      v.y = x * transformation(0, 1) + y * transformation(1, 1) + transformation(3, 1);
      *out = corner_of(v);
      // Bounds are taken with the context's translation added, for comparison with the
      // destination's size; the stored vertices go without it.
      const float bx = v.x + g.GetTranslateX(), by = v.y + g.GetTranslateY();
      batch.min_x = std::min(batch.min_x, bx);
      batch.min_y = std::min(batch.min_y, by);
      batch.max_x = std::max(batch.max_x, bx);
      batch.max_y = std::max(batch.max_y, by);
    }
    batch.triangles += triangles;
  }
  batch.flush(g);

  saved.restore_sides_and_wraps();
  saved.restore_fog();
  g.SetTintImages(saved.tint);
  g.SetDrawMode(saved.draw_mode);
  g.SetTexture(nullptr);
}

void Animation::get_render_chunks_ut(float time, const math::Matrix4& view) {
  ScopeProfiler scope("a3d::Animation::get_render_chunks_ut");
  // The view is part of the key because each chunk's depth is computed from it, so a different
  // view at an unchanged time still forces a rebuild.
  if (time == chunks_ut_time && same(view, chunks_ut_view)) return;
  chunks_ut_view = view;
  set_time(time);
  chunks_ut_time = time;
  render_chunks_ut.clear();
  render_chunks_ut.reserve(objects.size());
  for (const ObjectPtr& object : objects) {
    if (!object || !drawable(*object)) continue;
    auto chunk = std::make_shared<RenderChunkUT>();
    Material& material = object->material();
    chunk->material = &material;
    chunk->object = object.get();
    chunk->alpha = material.alpha() * object->visibility();
    chunk->world = object->transform().transformation();
    chunk->texture_matrix = &material.diffuse_map().texture_matrix();
    chunk->second_texture_matrix = &material.second_map().texture_matrix();
    Vector3f reference;
    model_triangles(*object, chunk->vertices, reference);
    if (object->geometry_kind() == sprite) {
      const math::Matrix4 placement = sprite_placement(object->transform());
      chunk->world = product(placement, chunk->world);
      // The depth below starts from the transformation: the point is placed upright first.
      placement.transform_point(reference);
    }
    quern::g::TransformationController* link = nullptr;
    if (!object->link_name().empty()) {
      // A link name that is not in the table leaves link null, and the object is then measured
      // from its own reference point as if unlinked.
      const auto found = named_transformations.find(object->link_name());
      if (found != named_transformations.end()) link = &found->second;
    }
    chunk->depth = object_depth(*object, link ? Vector3f() : reference, chunks_ut_view, link, time);
    render_chunks_ut.push_back(chunk);
  }
}

void Animation::render_ut(Loom::Graphics& g, const math::Matrix4& transformation, float time, int red, int green,
                          int blue, int alpha, int draw_mode, int filter) {
  ScopeProfiler scope("a3d::Animation::render_ut");
  get_render_chunks_ut(time, current_camera ? current_camera->view() : math::Matrix4());
  const auto present = std::stable_partition(render_chunks_ut.begin(), render_chunks_ut.end(),
                                             [](const std::shared_ptr<RenderChunkUT>& c) { return c != nullptr; });
  // get_render_chunks_ut leaves a new list in object order, so the sort has to happen here; on a
  // reused list it changes nothing.
  std::stable_sort(render_chunks_ut.begin(), present,
                   [](const std::shared_ptr<RenderChunkUT>& a, const std::shared_ptr<RenderChunkUT>& b) {
                     return a->depth > b->depth;
                   });

  SavedState saved(g);
  g.SetTintImages(true);
  if (current_camera) {
    g.SetProjectionMatrix(current_camera->projection());
    // The call's transformation acts in world space, ahead of the view, whereas render_t applies
    // it to finished screen positions.
    g.SetViewMatrix(product(transformation, current_camera->view()));
  } else {
    const Loom::Viewport& vp = g.GetViewport();
    const float w = vp.right - vp.left, h = vp.bottom - vp.top;
    math::Matrix4 t;
    t.translate(-0.5f, -0.5f, 0);
    t *= transformation;
    g.SetProjectionMatrix(orthographic(0, kFar, w, h));
    // Points are flipped to y down, moved by half a pixel and the call's transformation as in the
    // projected path, then flipped back to y up for look_at. For an 800 by 600 viewport the eye
    // sits at (400, -300, -10000), so the view covers x 0 to 800 and y 0 to -600.
    math::Matrix4 view = scaling(1, -1, 1);
    view *= t;
    view *= scaling(1, -1, 1);
    view *= look_at(Vector3f(w / 2, -h / 2, -10000), Vector3f(w / 2, -h / 2, 0), Vector3f(0, 1, 0));
    g.SetViewMatrix(view);
  }
  saved.save_fog(fog);
  // A camera or viewport without extent projects nothing the device could draw.
  const bool projectable = finite(g.GetProjectionMatrix()) && finite(g.GetViewMatrix());

  std::vector<Loom::TriVertex> corners;
  std::vector<const Loom::TriVertex*> starts;
  for (const std::shared_ptr<RenderChunkUT>& chunk : render_chunks_ut) {
    // Leaves the loop instead of the function, so that fog and tint are still restored below.
    if (!projectable) break;
    if (!chunk || !chunk->material || chunk->vertices.size() < 3) continue;
    ChunkState state;
    if (!chunk_state(*chunk->material, chunk->alpha, red, green, blue, alpha, draw_mode, filter, state)) continue;
    ScopeProfiler draw("a3d::Animation::render.DrawTrianglesTex");
    state.apply(g);
    g.SetWorldMatrix(chunk->world);
    if (chunk->texture_matrix) g.SetTexture0Matrix(*chunk->texture_matrix);
    if (chunk->second_texture_matrix) g.SetTexture1Matrix(*chunk->second_texture_matrix);
    const size_t triangles = chunk->vertices.size() / 3;
    corners.clear();
    for (size_t i = 0; i < triangles * 3; ++i) corners.push_back(corner_of(chunk->vertices[i]));
    starts.resize(triangles);
    // Taken only once corners is full, because push_back may move the storage and leave earlier
    // pointers dangling.
    for (size_t i = 0; i < triangles; ++i) starts[i] = &corners[i * 3];
    g.DrawTrianglesTexList(state.texture, starts.data(), static_cast<int>(triangles));
    g.SetDrawMode(saved.draw_mode);
    g.SetTexture(nullptr);
    saved.restore_sides_and_wraps();
  }

  saved.restore_fog();
  g.SetTintImages(saved.tint);
}

}  // namespace quern::loom::a3d
