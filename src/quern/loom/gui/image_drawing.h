#pragma once
// Drawing a framework image with an explicit colour, alpha, scale, rotation or draw mode instead
// of the drawing context's own, and shifting an image's hue, saturation and intensity. Every
// drawing helper does nothing without an image or a drawing context. Draw modes: 0 normal,
// 1 additive.
#include <memory>

#include "framework/media/color.h"
#include "framework/shell/matrix.h"

namespace Loom {
class Graphics;
class Image;
class MemoryImage;
}  // namespace Loom

namespace quern::loom {

// Nothing when w or h is 0.
void draw_image_stretched(Loom::Image* image, Loom::Graphics* g, int x, int y, int w, int h);
// Scaled by (sx, sy) with its top-left corner at (x, y), in the colour and mode given; the
// context's mode, colour and image tinting are put back after.
void draw_image_scaled(Loom::Image* image, Loom::Graphics* g, float x, float y, float sx, float sy,
                       const Loom::Color& colour, int draw_mode);
// The whole image at a sub-pixel place.
void blit_at(Loom::Image* image, Loom::Graphics* g, float x, float y, const Loom::Color& colour, int draw_mode);
// The image mapped onto the quadrilateral: p1 takes its top-left corner, p2 the top-right, p3 the
// bottom-right and p4 the bottom-left; the colour is the vertex colour.
void draw_quad(Loom::Image* image, Loom::Graphics* g, const Loom::Point2f& p1, const Loom::Point2f& p2,
               const Loom::Point2f& p3, const Loom::Point2f& p4, const Loom::Color& colour, int draw_mode);
// White at that alpha: nothing at 0 or below, opaque above 1.
void draw_quad_alpha(Loom::Image* image, Loom::Graphics* g, const Loom::Point2f& p1, const Loom::Point2f& p2,
                     const Loom::Point2f& p3, const Loom::Point2f& p4, float alpha, int draw_mode);
// Turned by angle about (cx, cy) in the image: the destination turns it by -angle.
void blit_rotated(Loom::Image* image, Loom::Graphics* g, float x, float y, const Loom::Color& colour, float angle,
                  float cx, float cy, int draw_mode);
void blit_rotated_alpha(Loom::Image* image, Loom::Graphics* g, float x, float y, float alpha, float angle, float cx,
                        float cy, int draw_mode);
// About the image's centre.
void blit_rotated_centred(Loom::Image* image, Loom::Graphics* g, float x, float y, const Loom::Color& colour,
                          float angle, int draw_mode);
void blit_rotated_centred_alpha(Loom::Image* image, Loom::Graphics* g, float x, float y, float alpha, float angle,
                                int draw_mode);
// The part inside the destination and the clip, from the matching place in the image.
void blit(Loom::Image* image, Loom::Graphics* g, int x, int y, const Loom::Color& colour, int draw_mode);
// Smoothly stretched by scale; nothing at 0 or below, blit at exactly 1.
void blit_scaled(Loom::Image* image, Loom::Graphics* g, int x, int y, const Loom::Color& colour, float scale,
                 int draw_mode);
void blit_alpha(Loom::Image* image, Loom::Graphics* g, int x, int y, float alpha, int draw_mode);
void blit_scaled_alpha(Loom::Image* image, Loom::Graphics* g, int x, int y, float alpha, float scale, int draw_mode);
// The whole image, opaque, in the normal mode.
void draw_image(Loom::Image* image, Loom::Graphics* g, int x, int y);
void draw_image(const std::shared_ptr<Loom::Image>& image, Loom::Graphics* g, int x, int y);

// Hue as a fraction of a full turn, saturation 0 to 1, intensity the mean of the channels.
struct Hsi {
  double h = 0;
  double s = 0;
  double i = 0;
};
struct Rgb {
  double r = 0;
  double g = 0;
  double b = 0;
};
// Black (intensity 0) has saturation 0 and hue 0.
Hsi rgb_to_hsi(double r, double g, double b);
Rgb hsi_to_rgb(double h, double s, double i);
// A new image: every pixel that is not fully transparent shifted in hue, saturation and
// intensity (saturation and intensity each kept within 0 to 255); transparent ones copied as
// they are.
std::shared_ptr<Loom::MemoryImage> shade_image(Loom::Image* image, float dh, float ds, float di);

}  // namespace quern::loom
