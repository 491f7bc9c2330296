/*
 * Draws a content control inside a frame cut from one image into nine pieces, so that the frame
 * can take the content's size without distorting its corners. Border and padding properties write
 * into Impl and set dirty flags, which on_draw() works off in a fixed order: rebuild the meshes,
 * lay out the content and the tooltip's size, then place the pieces for that size. Mirroring flips
 * the drawn frame with a matrix and exchanges the stored paddings, leaving the content itself
 * unflipped. Placement near a cursor or at an anchor uses the size from the last layout.
 */
#include "src/quern/loom/gui/tooltip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "animation/animation.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_manager.h"
#include "q/math/matrix4.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::loom {

namespace {

// The values index kPieceNames, Impl::pieces and the objects of the frame alike, so a change of
// order here must be made in the names too.
enum Piece {
  kPieceLeft,
  kPieceTop,
  kPieceRight,
  kPieceBottom,
  kPieceCenter,
  kPieceLeftTop,
  kPieceRightTop,
  kPieceLeftBottom,
  kPieceRightBottom,
  kPieceCount
};

const char* const kPieceNames[kPieceCount] = {"left",     "top",       "right",       "bottom",      "center",
                                          "left_top", "right_top", "left_bottom", "right_bottom"};

}  // namespace

// Tooltip::Impl has external linkage, so the types it holds need it too (GCC warns when a batch
// includes this file); the namespace keeps their names apart from other files'.
namespace tooltip_detail {

// Where a piece lies in the frame image.
struct PieceRectangle {
  // In image pixels, y running down from the top edge.
  float x = 0, y = 0, width = 0, height = 0;
};

}  // namespace tooltip_detail

namespace {

using tooltip_detail::PieceRectangle;

// A border of 0, or an image smaller than its borders, leaves pieces without area: they are
// neither drawn nor scaled.
bool has_area(const PieceRectangle& r) { return r.width > 0 && r.height > 0; }

// To the nearest whole number for values of 0 and up, so 2.5 gives 3. The cast cuts towards zero,
// so -1.2 gives 0.
int rounded(float value) { return static_cast<int>(value + 0.5f); }

// The application the tooltip lives in, for its width.
const Loom::LoomAppBase* tooltip_app_of(const Control& control) {
  // A widget not yet handed to a manager falls back to the global application, which can be null
  // as well, so callers test the result.
  const Loom::WidgetManager* manager = control.widget()->GetManager();
  return manager && manager->GetApp() ? manager->GetApp() : Loom::CurrentApp;
}

}  // namespace

struct Tooltip::Impl {
  Impl(Tooltip* owner, const std::string& skin_path, const std::string& manager_id)
      : owner(owner),
        skin_path(skin_path),
        border_holder(skin_path + "/border", manager_id),
        padding_holder(skin_path + "/padding", manager_id) {}

  void register_properties();
  void build_pieces();
  void lay_out();
  void place_pieces(float w, float h);
  void update_mirror(float w, float h);

  // One side's padding: the holder's updater writes here, across the axis while mirrored.
  void set_padding(int side, int value) {
    if (side == 0 || side == 2) {
      // 2 - side exchanges left and right, 4 - side top and bottom. The mirror methods have
      // already exchanged the stored values, so while mirrored a new "left" padding belongs in
      // slot 2.
      if (mirrored_horizontally) side = 2 - side;
    } else if (mirrored_vertically) {
      side = 4 - side;
    }
    padding[side] = value;
    layout_dirty = true;
  }

  Tooltip* owner;
  // Borders and paddings are both ordered left, top, right, bottom.
  float border[4] = {0, 0, 0, 0};
  int padding[4] = {0, 0, 0, 0};
  std::shared_ptr<Loom::Image> frame_image;
  boost::shared_ptr<Control> content;
  std::string skin_path;
  bool mirrored_horizontally = false;
  bool mirrored_vertically = false;
  // Applied to the whole frame when it is rendered; the pieces themselves are placed as if
  // unmirrored.
  math::Matrix4 mirror;
  std::array<PieceRectangle, kPieceCount> pieces;
  LoomPropertyHolder border_holder;
  LoomPropertyHolder padding_holder;
  // Set when the pieces need new positions and scales.
  bool pieces_dirty = true;
  // Set when a border has changed and the image must be cut anew.
  bool frame_dirty = true;
  // Set when the content's place and the tooltip's size must be worked out again.
  bool layout_dirty = true;
  // Null while there is no frame image, and then on_draw() does nothing.
  std::shared_ptr<a3d::Animation> frame;

  // Extra room around the content a derived tooltip asks for (left, top, right, bottom).
  int inset[4] = {0, 0, 0, 0};
  math::Point2<int> anchor_offset;
  // Place and size of the content as seen by the last draw, compared there to notice a content
  // that moved or resized on its own.
  math::Point2<int> content_position;
  math::Dimensions2<int> content_size;
};

// The borders come first because the paddings start from them: a border of 7.6 gives a padding of
// 8 where the properties name none.
void Tooltip::Impl::register_properties() {
  static const char* const kSides[4] = {"left", "top", "right", "bottom"};
  for (int side = 0; side < 4; ++side) {
    border_holder.property(kSides[side], 0.0f, properties::make_property_value_updater<float>([this, side](float v) {
      border[side] = v;
      frame_dirty = true;
    }));
  }
  for (int side = 0; side < 4; ++side) {
    padding_holder.property(kSides[side], rounded(border[side]),
                            properties::make_property_value_updater<int>([this, side](int v) { set_padding(side, v); }));
  }
}

void Tooltip::Impl::build_pieces() {
  frame_dirty = false;
  if (!frame_image) {
    frame.reset();
    return;
  }
  frame = std::make_shared<a3d::Animation>();
  const float W = static_cast<float>(frame_image->GetWidth());
  const float H = static_cast<float>(frame_image->GetHeight());
  const float L = border[0], T = border[1], R = border[2], B = border[3];
  // An image of 30 × 20 with borders of 5 gives a centre piece at (5, 5) of 20 × 10, and a right
  // piece at (25, 5) of 5 × 10.
  pieces[kPieceLeft] = {0, T, L, H - (T + B)};
  pieces[kPieceTop] = {L, 0, W - (L + R), T};
  pieces[kPieceRight] = {W - R, T, R, H - (T + B)};
  pieces[kPieceBottom] = {L, H - B, W - (L + R), B};
  pieces[kPieceCenter] = {L, T, W - (L + R), H - (T + B)};
  pieces[kPieceLeftTop] = {0, 0, L, T};
  pieces[kPieceRightTop] = {W - R, 0, R, T};
  pieces[kPieceLeftBottom] = {0, H - B, L, B};
  pieces[kPieceRightBottom] = {W - R, H - B, R, B};
  const bool image_has_area = W > 0 && H > 0;

  for (int i = 0; i < kPieceCount; ++i) {
    const PieceRectangle& r = pieces[i];
    auto object = std::make_shared<a3d::Object>();
    object->set_name(kPieceNames[i]);
    object->set_geometry_kind(a3d::static_mesh);
    a3d::Material& material = object->material();
    material.set_alpha(1.0f);
    material.set_two_sided(true);
    material.set_diffuse_color(a3d::RgbaF{1, 1, 1, 1});
    material.diffuse_map().set_texture(frame_image);
    material.diffuse_map().texture_matrix() = math::Matrix4();
    if (image_has_area && has_area(r)) {
      // Each mesh is centred on its own origin, so place_pieces() can scale it in place and then
      // move its centre.
      const float hw = r.width / 2, hh = r.height / 2;
      const float u0 = r.x / W, v0 = r.y / H, u1 = (r.x + r.width) / W, v1 = (r.y + r.height) / H;
      a3d::Mesh::Vertices vertices(4);
      const float xs[2] = {-hw, hw}, ys[2] = {-hh, hh}, us[2] = {u0, u1}, vs[2] = {v0, v1};
      for (int k = 0; k < 4; ++k) {
        // k % 2 picks left or right and k / 2 top or bottom, so the corners are numbered row by
        // row and the two triangles share the edge from 1 to 2.
        vertices[k].position = math::Vector3<float>(xs[k % 2], ys[k / 2], 0);
        vertices[k].uv = math::Vector2<float>(us[k % 2], vs[k / 2]);
        vertices[k].color = 0xFFFFFFFFu;
      }
      object->mesh().set_vertices(vertices);
      object->mesh().set_indices({0, 1, 2, 2, 1, 3});
    } else {
      // The empty object is still added below, which keeps the object indexes equal to the Piece
      // values.
      object->set_visibility(0);
    }
    // Layout y runs down while the frame's own y runs up, so the mesh is flipped here, and
    // place_pieces() negates both the centre and the vertical scale.
    object->transform().set_scale(math::Vector3<float>(1, -1, 1));
    object->transform().set_position(math::Vector3<float>(0, 0, 0));
    frame->objects.push_back(object);
  }
  pieces_dirty = true;
}

void Tooltip::Impl::lay_out() {
  if (content) {
    content->set_position({padding[0] + inset[0], padding[1] + inset[1]});
    const math::Dimensions2<int> c = content->dimensions();
    // The tooltip never gets narrower or lower than its two borders together, or the corners would
    // overlap: paddings of 4 and 4 around a content 10 wide make 18, but borders of 10 and 10
    // raise it to 20.
    owner->set_dimensions({std::max(padding[0] + inset[0] + padding[2] + inset[2] + c.width,
                                    rounded(border[0] + border[2])),
                           std::max(padding[1] + inset[1] + padding[3] + inset[3] + c.height,
                                    rounded(border[1] + border[3]))});
  }
  pieces_dirty = true;
  // on_draw() clears this after its own call. After a call from elsewhere it stays set, so the
  // next draw lays out once more and picks up what changed in between.
  layout_dirty = true;
}

void Tooltip::Impl::update_mirror(float w, float h) {
  mirror = math::Matrix4();
  if (!mirrored_horizontally && !mirrored_vertically) return;
  // Moving the middle to the origin, flipping and moving back mirrors the frame about its own
  // centre: at a width of 100 an x of 10 goes to -40, then 40, then 90.
  mirror.translate(-w / 2, -h / 2, 0);
  mirror.scale(math::Vector4<float>(mirrored_horizontally ? -1.0f : 1.0f, mirrored_vertically ? -1.0f : 1.0f, 1, 1));
  mirror.translate(w / 2, h / 2, 0);
}

// Corners keep their size, the edges stretch along one axis and the centre along both. on_draw()
// rebuilds the pieces first when a border has changed, so borders and pieces agree here.
void Tooltip::Impl::place_pieces(float w, float h) {
  const float L = border[0], T = border[1], R = border[2], B = border[3];
  for (int i = 0; i < kPieceCount; ++i) {
    const float pw = pieces[i].width, ph = pieces[i].height;
    // Pieces without area were never given a mesh, and skipping them also avoids dividing by zero
    // below.
    if (!has_area(pieces[i])) continue;
    float sx = 1, sy = 1, cx = 0, cy = 0;
    switch (i) {
      case kPieceLeftTop:
        cx = pw / 2;
        cy = ph / 2;
        break;
      case kPieceRightTop:
        cx = w - pw + pw / 2;
        cy = ph / 2;
        break;
      case kPieceLeftBottom:
        cx = pw / 2;
        cy = h - ph + ph / 2;
        break;
      case kPieceRightBottom:
        cx = w - pieces[kPieceRightTop].width + pw / 2;
        cy = h - pieces[kPieceLeftBottom].height + ph / 2;
        break;
      case kPieceLeft:
        sx = L / pw;
        sy = (h - (T + B)) / ph;
        cx = sx * pw / 2;
        cy = sy * ph / 2 + T;
        break;
      case kPieceTop:
        // For a width of 100, borders of 5 and a piece 20 wide the scale is 90 / 20 = 4.5 and the
        // centre 5 + 4.5 × 20 / 2 = 50.
        sx = (w - (L + R)) / pw;
        sy = T / ph;
        cx = L + sx * pw / 2;
        cy = sy * ph / 2;
        break;
      case kPieceRight:
        sx = R / pw;
        sy = (h - (T + B)) / ph;
        cx = w - R + sx * pw / 2;
        cy = sy * ph / 2 + T;
        break;
      case kPieceBottom:
        sx = (w - (L + R)) / pw;
        sy = B / ph;
        cx = L + sx * pw / 2;
        cy = sy * ph / 2 + h - B;
        break;
      case kPieceCenter:
        sx = (w - (L + R)) / pw;
        sy = (h - (T + B)) / ph;
        cx = L + sx * pw / 2;
        cy = sy * ph / 2 + T;
        break;
      default:
        break;
    }
    auto& transform = frame->objects[i]->transform();
    transform.set_position(math::Vector3<float>(cx, -cy, 0));
    transform.set_scale(math::Vector3<float>(sx, -sy, 1));
  }
  pieces_dirty = false;
  frame->reset_render_chunks();
}

Tooltip::Tooltip(const std::string& skin_path, const std::string& manager_id)
    : impl_(new Impl(this, skin_path, manager_id)) {
  widget()->mHasTransparencies = true;
  // Before the image is cut below, since the cuts are made at the borders.
  impl_->register_properties();
  // A tooltip made without a skin path (an input catcher) has no frame to look up.
  if (skin_path.empty()) return;
  if (std::shared_ptr<Loom::Image> image = common_skin().find_image(skin_path)) {
    impl_->frame_image = std::move(image);
    impl_->frame_dirty = true;
    impl_->build_pieces();
  }
}

Tooltip::Tooltip(const std::string& skin_path, boost::shared_ptr<Control> content, const std::string& manager_id)
    : Tooltip(skin_path, manager_id) {
  set_content(std::move(content));
}

Tooltip::~Tooltip() {
  // Only this tooltip leaves the top: another one shown meanwhile stays.
  if (is_top_widget()) remove_top_widget();
  // The content is shared and may outlive the tooltip, so it must not keep a dead parent; one that
  // has moved to another parent is left there.
  if (impl_->content && impl_->content->parent() == this) impl_->content->remove_from_parent();
}

void Tooltip::set_content(boost::shared_ptr<Control> content) {
  // The pointer has to be used before the move below empties it.
  if (content) add_child(content.get());
  impl_->content = std::move(content);
  impl_->lay_out();
}

boost::shared_ptr<Control> Tooltip::content() const { return impl_->content; }

void Tooltip::set_frame_image(std::shared_ptr<Loom::Image> image) {
  impl_->frame_image = std::move(image);
  // Built at once and not left to the flag: on_draw() returns before looking at frame_dirty when
  // no frame exists yet.
  impl_->build_pieces();
}

void Tooltip::mirror_horizontally() {
  // The paddings follow the flipped picture: 20 left and 5 right become 5 and 20, which keeps the
  // content off the same part of the frame. A second call restores both.
  std::swap(impl_->padding[0], impl_->padding[2]);
  impl_->mirrored_horizontally = !impl_->mirrored_horizontally;
  impl_->pieces_dirty = true;
  if (impl_->content) impl_->lay_out();
}

void Tooltip::mirror_vertically() {
  std::swap(impl_->padding[1], impl_->padding[3]);
  impl_->mirrored_vertically = !impl_->mirrored_vertically;
  impl_->pieces_dirty = true;
  if (impl_->content) impl_->lay_out();
}

bool Tooltip::is_mirrored_horizontally() const { return impl_->mirrored_horizontally; }
bool Tooltip::is_mirrored_vertically() const { return impl_->mirrored_vertically; }

// The paddings as they apply now, already exchanged when mirrored.
int Tooltip::padding_left() const { return impl_->padding[0]; }
int Tooltip::padding_top() const { return impl_->padding[1]; }
int Tooltip::padding_right() const { return impl_->padding[2]; }
int Tooltip::padding_bottom() const { return impl_->padding[3]; }
// Mirroring does not exchange the borders; they keep describing the image.
float Tooltip::border_left() const { return impl_->border[0]; }
float Tooltip::border_top() const { return impl_->border[1]; }
float Tooltip::border_right() const { return impl_->border[2]; }
float Tooltip::border_bottom() const { return impl_->border[3]; }

// Leaves out the inset and the minimum set by the borders, so it can be smaller than the tooltip's
// own size.
math::Dimensions2<int> Tooltip::padded_content_size() const {
  math::Dimensions2<int> size{impl_->padding[0] + impl_->padding[2], impl_->padding[1] + impl_->padding[3]};
  if (impl_->content) {
    size.width += impl_->content->dimensions().width;
    size.height += impl_->content->dimensions().height;
  }
  return size;
}

void Tooltip::set_anchor_offset(const math::Point2<int>& offset) { impl_->anchor_offset = offset; }

void Tooltip::place_at_anchor(const math::Point2<int>& anchor, int inset) {
  const math::Dimensions2<int> size = dimensions();
  // Unmirrored, the right edge lies `inset` beyond the anchor: anchor 200, width 80 and inset 10
  // give x = 130 and a right edge at 210. Mirrored, the left edge lies `inset` before it, at 190.
  // Vertically the tooltip stands on the anchor, or hangs from it when mirrored.
  const int dx = impl_->mirrored_horizontally ? -inset : inset - size.width;
  const int dy = impl_->mirrored_vertically ? 0 : -size.height;
  set_position({anchor.x + dx, anchor.y + dy});
}

bool Tooltip::is_top_widget() const {
  const Loom::WidgetManager* manager = widget()->GetManager();
  return manager && manager->GetTopWidget() == widget();
}

void Tooltip::remove_top_widget() {
  // This removes whatever widget is on top, so callers check is_top_widget() first, as the
  // destructor does.
  if (Loom::WidgetManager* manager = widget()->GetManager()) manager->RemoveTopWidget();
}

// Centred on x with the bottom edge 2 below y, then kept within the application. At an application
// width of 800, a control of 200 × 50 for (750, 100) would start at 650, is pulled back to 600,
// and gets y = 52. The offset is subtracted after the limits, so it can move the control past
// them.
void place_control_near_cursor(Control& control, int x, int y, const math::Point2<int>& offset) {
  const math::Dimensions2<int> size = control.dimensions();
  int px = x - size.width / 2;
  if (px < 0) px = 0;
  if (const Loom::LoomAppBase* app = tooltip_app_of(control)) {
    if (px + size.width > app->mWidth) px = app->mWidth - size.width;
  }
  int py = y + 2 - size.height;
  if (py < 0) py = 0;
  control.set_position({px - offset.x, py - offset.y});
}

void Tooltip::place_near_cursor(Tooltip* tooltip, int x, int y) {
  if (tooltip) place_control_near_cursor(*tooltip, x, y, tooltip->impl_->anchor_offset);
}

const std::shared_ptr<a3d::Animation>& Tooltip::frame_animation() const { return impl_->frame; }

void Tooltip::set_content_inset(int left, int top, int right, int bottom) {
  impl_->inset[0] = left;
  impl_->inset[1] = top;
  impl_->inset[2] = right;
  impl_->inset[3] = bottom;
  // Takes effect with the next layout; a caller that needs the new size at once has to lay out
  // itself.
  impl_->layout_dirty = true;
}

void Tooltip::on_draw(Loom::Graphics* g) {
  ScopeProfiler profiler("Tooltip::on_draw");
  Impl& m = *impl_;
  if (!m.frame) return;
  if (m.frame_dirty) m.build_pieces();
  if (!m.frame) return;
  if (m.content) {
    const math::Point2<int> position = m.content->position();
    const math::Dimensions2<int> size = m.content->dimensions();
    if (position != m.content_position || size != m.content_size) {
      // Noted before lay_out() may move the content. Such a move shows up as a difference in the
      // next draw and costs one more layout, after which the two agree.
      m.content_position = position;
      m.content_size = size;
      m.pieces_dirty = true;
      m.layout_dirty = true;
    }
    if (m.layout_dirty) {
      m.lay_out();
      m.layout_dirty = false;
    }
  }
  // Read after the layout, which may just have changed the size.
  const math::Dimensions2<int> size = dimensions();
  const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
  m.update_mirror(w, h);
  if (m.pieces_dirty || (m.layout_dirty && m.content)) m.place_pieces(w, h);
  m.frame->render(*g, m.mirror, 0, 255, 255, 255, 255, -1, -1);
}

}  // namespace quern::loom
