// Screens, controls and widgets drawn into images, matrix drawing, and small value and path
// helpers of the toolkit.
#include "src/quern/loom/utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "framework/d3d/rt_image.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/trunc_int.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/random.h"
#include "framework/shell/widget_manager.h"
#include "q/exception.h"
#include "q/file.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/screen_control.h"
#include "win32/sysinfo.h"

namespace quern::loom {

namespace {

constexpr char kUtilsSource[] = "..\\src\\quern\\loom\\utils";

// Null without an application, and also when its manager is missing or of another type, since
// dynamic_cast passes null through.
Loom::WidgetManager* app_widget_manager() {
  Loom::LoomAppBase* a = app();
  return a ? dynamic_cast<Loom::WidgetManager*>(a->GetWidgetManager()) : nullptr;
}

// Shows a control for the life of the scope and then gives it back its own visibility, also when
// the draw throws.
class ShownForDraw {
 public:
  // The old visibility is read in the initializer list, before the body changes it; read
  // afterwards it would be true each time.
  explicit ShownForDraw(Control* control) : control_(control), visible_(control->is_visible()) {
    control_->set_visible(true);
  }
  ~ShownForDraw() { control_->set_visible(visible_); }
  ShownForDraw(const ShownForDraw&) = delete;
  ShownForDraw& operator=(const ShownForDraw&) = delete;

 private:
  Control* control_;
  bool visible_;
};

// Lends the application's widget manager to a control outside every manager for the scope.
class BorrowedManager {
 public:
  // The manager is lent only when the control has none. Otherwise widget_ stays null and the
  // destructor leaves the control's own manager alone.
  explicit BorrowedManager(Control* control)
      : widget_(control->widget()->GetManager() ? nullptr : control->widget()) {
    if (widget_) set_widget_manager_tree(widget_, app_widget_manager());
  }
  ~BorrowedManager() {
    // Back to null for the whole tree, so no widget keeps the borrowed manager after the draw.
    if (widget_) set_widget_manager_tree(widget_, nullptr);
  }
  BorrowedManager(const BorrowedManager&) = delete;
  BorrowedManager& operator=(const BorrowedManager&) = delete;

 private:
  // Null when nothing was borrowed.
  Loom::WidgetContainer* widget_;
};

// Without a widget manager the image is still created and returned, only nothing is drawn into it.
// full_viewport is for targets larger than the application.
std::shared_ptr<Loom::RTImage> widgets_into(int width, int height, bool full_viewport) {
  Loom::LoomAppBase* a = app();
  auto image = std::make_shared<Loom::RTImage>(a);
  image->Create(width, height);
  if (Loom::WidgetManager* widgets = app_widget_manager()) {
    Loom::Graphics g(image.get());
    g.BeginDraw();
    if (full_viewport) {
      // The target's sides may be rounded up, as 800 x 600 becomes 1024 x 1024; this viewport
      // keeps the widgets at the application's size in the top left part.
      image->SetViewport(0, 0, a->mWidth, a->mHeight, 0.0f, 1.0f);
    } else {
      g.SetBlendFlag(true);
    }
    widgets->DrawTopLevelWidgets(&g);
    g.EndDraw();
  }
  return image;
}

}  // namespace

std::unique_ptr<Loom::MemoryImage> create_screen_image(BasicScreen* screen) {
  ScopeProfiler profiler("create_screen_image");
  ScreenControl* control = screen->control();
  const math::Dimensions2<int> size = control->dimensions();
  auto image = std::make_unique<Loom::MemoryImage>(app());
  image->Create(size.width, size.height);
  image->Clear();
  // Lives until the return, so the old visibility comes back only after the draw.
  ShownForDraw shown(control);
  Loom::Graphics g(image.get());
  g.SetBlendFlag(false);
  control->draw_at(&g, 0, 0);
  return image;
}

std::unique_ptr<Loom::RTImage> create_screen_image_rt(BasicScreen* screen) {
  ScreenControl* control = screen->control();
  auto image = std::make_unique<Loom::RTImage>(app());
  // The size is fixed whatever the control's dimensions; content placed beyond 1024 in either
  // direction has no room in the image.
  image->Create(1024, 1024);
  ShownForDraw shown(control);
  Loom::Graphics g(image.get());
  g.BeginDraw();
  g.SetBlendFlag(true);
  const math::Point2<int> at = control->position();
  control->draw_at(&g, at.x, at.y);
  g.EndDraw();
  return image;
}

std::shared_ptr<Loom::MemoryImage> render_control(Control* control) {
  const math::Dimensions2<int> size = control->dimensions();
  auto image = std::make_shared<Loom::MemoryImage>(app());
  image->Create(size.width, size.height);
  image->Clear();
  // Must come before the draw and outlive it; a control that already has a manager is left as it
  // is.
  BorrowedManager borrowed(control);
  Loom::Graphics g(image.get());
  control->draw_at(&g, 0, 0);
  return image;
}

std::shared_ptr<Loom::RTImage> render_control_rt(Control* control) {
  const math::Dimensions2<int> size = control->dimensions();
  // Callers have to expect null here, unlike with render_control, which creates its image for an
  // empty size too.
  if (size.width == 0 || size.height == 0) return nullptr;
  auto image = std::make_shared<Loom::RTImage>(app());
  image->Create(size.width, size.height);
  BorrowedManager borrowed(control);
  Loom::Graphics g(image.get());
  g.BeginDraw();
  control->draw_at(&g, 0, 0);
  g.EndDraw();
  return image;
}

// Goes down recursively, each widget before its children. A null manager detaches the whole tree,
// as BorrowedManager does at the end of its scope.
void set_widget_manager_tree(Loom::WidgetContainer* widget, Loom::WidgetManager* manager) {
  widget->SetManager(manager);
  for (Loom::Widget* child : widget->GetChildren()) set_widget_manager_tree(child, manager);
}

std::shared_ptr<Loom::RTImage> capture_widgets() {
  Loom::LoomAppBase* a = app();
  // A negative side is raised to 0 before the cast, as -1 would turn into 4294967295. The rounding
  // then makes 0 into 1, so the target has no zero side.
  unsigned width = static_cast<unsigned>(std::max(a->mWidth, 0));
  unsigned height = static_cast<unsigned>(std::max(a->mHeight, 0));
  round_up_to_power_of_two(width);
  round_up_to_power_of_two(height);
  return widgets_into(static_cast<int>(width), static_cast<int>(height), true);
}

std::shared_ptr<Loom::RTImage> capture_widgets_app_size() {
  Loom::LoomAppBase* a = app();
  return widgets_into(a->mWidth, a->mHeight, false);
}

void capture_screen(Loom::MemoryImage* target) {
  Loom::LoomAppBase* a = app();
  // A null target is refused with the same error as a wrong size, before anything is drawn.
  if (!target || target->GetWidth() != a->mWidth || target->GetHeight() != a->mHeight) {
    throw_runtime_error(ThrowSite{kUtilsSource, __LINE__, "quern::loom::capture_screen"},
                        "Attempt to capture the screen in the invalid size of the image");
  }
  ScopeProfiler profiler("capture_screen");
  const std::shared_ptr<Loom::RTImage> captured = capture_widgets();
  // Without a texture there is nothing to copy: target keeps its content and the caller gets no
  // error.
  if (!captured->GetRenderTargetTexture()) return;
  ScopeProfiler draw_profiler("g.DrawImage(&dd_image, 0, 0)");
  Loom::Graphics g(target);
  g.DrawImage(captured.get(), 0, 0);
}

void draw_image_transform(Loom::Graphics* g, Loom::Image* image, const Loom::Rect& source,
                          const math::Matrix4& matrix) {
  ScopeProfiler profiler("DrawImageTransform3F");
  const float width = static_cast<float>(source.mWidth);
  const float height = static_cast<float>(source.mHeight);
  const float image_width = static_cast<float>(image->GetWidth());
  const float image_height = static_cast<float>(image->GetHeight());
  // Texture coordinates are fractions of the whole image: a source at x 64 and 128 wide in an
  // image of width 256 runs from u0 = 0.25 to u1 = 0.75. The image must therefore not have a zero
  // side.
  const float u0 = static_cast<float>(source.mX) / image_width;
  const float u1 = static_cast<float>(source.mX + source.mWidth) / image_width;
  const float v0 = static_cast<float>(source.mY) / image_height;
  const float v1 = static_cast<float>(source.mY + source.mHeight) / image_height;
  // Corners go round the rectangle from the top left: x, y, u, v each. The two triangles below
  // rely on this order, as they share the diagonal from corner 0 to corner 2.
  const float corners[4][4] = {{0, 0, u0, v0}, {width, 0, u1, v0}, {width, height, u1, v1}, {0, height, u0, v1}};
  Loom::TriVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    math::Vector4<float> p(corners[i][0], corners[i][1], 0.0f, 1.0f);
    p.transform(matrix);
    Loom::TriVertex& v = vertices[i];
    // The divide by w is done here because the vertices go out already in screen space; rhw keeps
    // 1 / w for perspective-correct texturing. The matrix must not bring a corner to w = 0.
    v.rhw = 1.0f / p.w;
    // Half a pixel back, so that texels fall on pixel centres under Direct3D's older rasterization
    // rule. With an identity matrix corner (0, 0) lands at (-0.5, -0.5).
    v.x = p.x * v.rhw - 0.5f;
    v.y = p.y * v.rhw - 0.5f;
    v.z = p.z * v.rhw;
    v.u = corners[i][2];
    v.v = corners[i][3];
    v.color = 0xFFFFFFFFu;
  }
  const Loom::TriVertex triangles[2][3] = {{vertices[0], vertices[1], vertices[2]},
                                           {vertices[0], vertices[2], vertices[3]}};
  g->DrawTrianglesTex(image, triangles, 2);
}

math::Point2<int> screen_offset() {
  const POINT offset = app()->GetScreenOffset();
  return {offset.x, offset.y};
}

Loom::LoomAppBase* app() { return Loom::CurrentApp; }

void set_loading_mode(bool on) {
  if (Loom::CurrentApp) Loom::CurrentApp->SetLoadingMode(on);
}

Loom::Color white_with_alpha(float a) {
  // A NaN ends up as 0 here, because std::max returns its first argument when the comparison
  // fails.
  const float clamped = std::min(1.0f, std::max(0.0f, a));
  // Adding 0.5 rounds to the nearest step instead of cutting off: 0.5 gives 127.5 + 0.5, so alpha
  // 128.
  return Loom::Color(255, 255, 255, static_cast<int>(clamped * 255.0f + 0.5f));
}

float random_between(float a, float b) {
  // Written as a negation so that a NaN bound also returns a. No random number is drawn in this
  // case.
  if (!(b > a)) return a;
  // The remainder runs to 100 inclusive, so b itself can come out. From 2 to 4 a remainder of 25
  // gives 2.5.
  return a + (b - a) * (static_cast<float>(Loom::Rand() % 101) / 100.0f);
}

// Tries the powers from 1 upwards: 600 becomes 1024, 512 stays 512 and 0 becomes 1. The result is
// both stored and returned, so callers may ignore the return value.
unsigned round_up_to_power_of_two(unsigned& value) {
  for (int i = 0; i < 32; ++i) {
    const unsigned power = 1u << i;
    if (power >= value) {
      value = power;
      return power;
    }
  }
  return 1u << 31;
}

bool is_closer_to_screen_aspect(float a, float b) {
  const float r = static_cast<float>(GetSystemMetrics(SM_CXSCREEN)) / static_cast<float>(GetSystemMetrics(SM_CYSCREEN));
  // Strict, so a tie gives false. On a 1920 x 1080 screen 16:9 against 4:3 compares distances of
  // about 0 and 0.44 and gives true.
  return std::fabs(b - r) > std::fabs(a - r);
}

void fit_size(math::Dimensions2<int>& s, const math::Dimensions2<int>& box, math::Point2<int>& offset) {
  // The smaller ratio wins, so neither side exceeds the box: 400 x 200 in 300 x 300 has the ratios
  // 0.75 and 1.5, becomes 300 x 150 and gets the offset (0, 75).
  const float scale = std::min(static_cast<float>(box.width) / static_cast<float>(s.width),
                               static_cast<float>(box.height) / static_cast<float>(s.height));
  // Reached by sizes such as 0 x 0, whose divisions give infinity or NaN; converting those to int
  // would be undefined.
  if (!std::isfinite(scale)) {
    s = {0, 0};
    offset = {0, 0};
    return;
  }
  s = {Loom::TruncToInt(static_cast<float>(s.width) * scale + 0.5f),
       Loom::TruncToInt(static_cast<float>(s.height) * scale + 0.5f)};
  // Uses the size already scaled above, so the two assignments cannot change places. An odd
  // remainder loses its half pixel.
  offset = {(box.width - s.width) / 2, (box.height - s.height) / 2};
}

void fit_size(math::Dimensions2<float>& s, const math::Dimensions2<float>& box, math::Point2<float>& offset) {
  const float scale = std::min(box.width / s.width, box.height / s.height);
  if (!std::isfinite(scale)) {
    s = {0.0f, 0.0f};
    offset = {0.0f, 0.0f};
    return;
  }
  // No rounding in this version, so the size and the centring offset keep their fractions.
  s = {s.width * scale, s.height * scale};
  offset = {(box.width - s.width) * 0.5f, (box.height - s.height) * 0.5f};
}

std::string file_name(const std::string& path) {
  std::string_view folder, name, extension;
  split_path(path, folder, name, extension);
  // The views point into path, so the parts are copied into a string of their own before
  // returning.
  return std::string(name) + std::string(extension);
}

// Cuts the name and extension off the end, so what is left keeps its separator: "a/b.txt" without
// its 5 last characters is "a/". A bare file name gives an empty folder.
std::string folder_of(const std::string& path) { return path.substr(0, path.size() - file_name(path).size()); }

std::string file_stem(const std::string& path) {
  std::string_view folder, name, extension;
  split_path(path, folder, name, extension);
  return std::string(name);
}

}  // namespace quern::loom
