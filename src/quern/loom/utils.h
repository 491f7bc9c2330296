#pragma once
// Free helpers of the toolkit: screens and controls drawn into images, the framework's widgets
// captured, an image drawn through a 4 x 4 matrix, and small questions about sizes, the screen
// and paths.
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "q/math/dimensions2.h"
#include "q/math/matrix4.h"
#include "q/math/point2.h"

namespace Loom {
class Graphics;
class Image;
class LoomAppBase;
class MemoryImage;
class RTImage;
class WidgetContainer;
class WidgetManager;
}  // namespace Loom

namespace quern::loom {

class BasicScreen;
class Control;

// The screen's root control drawn at (0, 0) into a new image of its size, also while the control
// is hidden (it is hidden again afterwards). Throws "There is no control installed." without a
// root control.
std::unique_ptr<Loom::MemoryImage> create_screen_image(BasicScreen* screen);
// The same into a 1024 x 1024 render target, the root control drawn at its own position.
std::unique_ptr<Loom::RTImage> create_screen_image_rt(BasicScreen* screen);
// The control drawn at (0, 0) into a new image of its size. A control outside every widget
// manager borrows the application's for the draw.
std::shared_ptr<Loom::MemoryImage> render_control(Control* control);
// The same into a render target; empty when the control has no width or height.
std::shared_ptr<Loom::RTImage> render_control_rt(Control* control);
// Sets the manager of the widget and of every widget below it.
void set_widget_manager_tree(Loom::WidgetContainer* widget, Loom::WidgetManager* manager);

// The application's top-level widgets drawn into a render target whose sides are the
// application's rounded up to powers of two, the viewport covering the application's size.
std::shared_ptr<Loom::RTImage> capture_widgets();
// The same into a render target of exactly the application's size.
std::shared_ptr<Loom::RTImage> capture_widgets_app_size();
// The widgets captured and copied into target, which must have the application's size.
void capture_screen(Loom::MemoryImage* target);

// The source rectangle (x, y, width, height) of the image as two textured triangles whose
// corners are the points of (0, 0) - (width, height) through the matrix, divided by w.
void draw_image_transform(Loom::Graphics* g, Loom::Image* image, const Loom::Rect& source,
                          const math::Matrix4& matrix);

math::Point2<int> screen_offset();
Loom::LoomAppBase* app();
// The application's loading mode, on while a loading or logo screen is stacked; nothing without one.
void set_loading_mode(bool on);
// White with a clamped to [0, 1] as its alpha.
Loom::Color white_with_alpha(float a);
// One of 101 evenly spaced values from a to b; a when b is not above a.
float random_between(float a, float b);
// The smallest power of two not below value, stored into value; 2^31 for larger values, which
// are left as they are.
unsigned round_up_to_power_of_two(unsigned& value);
// Whether a is strictly closer than b to the primary screen's width / height.
bool is_closer_to_screen_aspect(float a, float b);
// s scaled to fit box keeping its proportions, and the offset that centres it there. A size
// that cannot be scaled (nothing to scale in either direction) becomes zero at offset zero.
void fit_size(math::Dimensions2<int>& s, const math::Dimensions2<int>& box, math::Point2<int>& offset);
void fit_size(math::Dimensions2<float>& s, const math::Dimensions2<float>& box, math::Point2<float>& offset);

// Paths with "\" or "/" separators: the name with its extension, the folder with its trailing
// separator, and the name without its extension.
std::string file_name(const std::string& path);
std::string folder_of(const std::string& path);
std::string file_stem(const std::string& path);

}  // namespace quern::loom
