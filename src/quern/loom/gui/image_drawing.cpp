// Image drawing with explicit colour, alpha, scale, rotation and mode, and hue shading.
#include "src/quern/loom/gui/image_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "framework/media/trunc_int.h"
#include "framework/shell/transform.h"

namespace quern::loom {

namespace {

// Both constants are rounded to single precision before being held as double, so hues worked out
// with them carry a tiny error that channel() later has to absorb.
constexpr double kTwoPi = 6.2831855f;
constexpr double kThirdPi = 1.0471976f;

Loom::Rect whole(const Loom::Image* image) { return Loom::Rect(0, 0, image->GetWidth(), image->GetHeight()); }

// The nearest pixel: x + 0.5 taken down, so that negative places round like positive ones.
int nearest(double v) { return Loom::TruncToInt(std::floor(v + 0.5)); }

// White at alpha in (0, 1]; false when nothing is to be drawn.
bool white_at(float alpha, Loom::Color& out) {
  // The negated test also turns away a NaN alpha, which a plain alpha <= 0 would let through.
  if (!(alpha > 0.0f)) return false;
  // Adding 0.5 rounds to the nearest step: alpha 0.5 gives 127.5 + 0.5 = 128. An alpha below about
  // 0.002 still returns true but rounds to 0.
  out = Loom::Color(255, 255, 255, static_cast<int>(std::min(alpha, 1.0f) * 255.0f + 0.5f));
  return true;
}

// The destination, which takes g as its current drawing context.
Loom::Image* destination(Loom::Graphics* g) {
  // Blits made on the destination image itself work in its own coordinates, which is why the
  // callers add g's translation and pass g's clip by hand.
  Loom::Image* dest = g->GetDestImage();
  dest->SetGraphics(g);
  return dest;
}

// The colour a hue fraction h of one third of the turn gives its leading channel.
double leading(double h, double s) { return (1.0 + s * std::cos(kTwoPi * h) / std::cos(kThirdPi - kTwoPi * h)) / 3.0; }

// Clamping keeps a value that runs slightly out of range, such as 255.4 or -2, from spilling into
// the neighbouring byte when the caller shifts it into place.
uint32_t channel(double v) { return static_cast<uint32_t>(std::clamp(Loom::TruncToInt(v), 0, 255)); }

}  // namespace

void draw_image_stretched(Loom::Image* image, Loom::Graphics* g, int x, int y, int w, int h) {
  // Only a size of exactly 0 is refused; negative sizes go on to the context.
  if (!image || !g || w == 0 || h == 0) return;
  g->DrawImage(image, x, y, w, h);
}

void draw_image_scaled(Loom::Image* image, Loom::Graphics* g, float x, float y, float sx, float sy,
                       const Loom::Color& colour, int draw_mode) {
  if (!image || !g) return;
  // The three settings are read before any is changed and put back after the draw, so the caller's
  // later drawing is unaffected. A new early return has to stay above the first change.
  const int saved_mode = g->GetDrawMode();
  const Loom::Color saved_colour = g->GetColor();
  const bool saved_tint = g->GetTintImages();
  g->SetDrawMode(draw_mode);
  g->SetColor(colour);
  g->SetTintImages(true);
  const float width = static_cast<float>(image->GetWidth());
  const float height = static_cast<float>(image->GetHeight());
  Loom::Transform t;
  // For a point p measured from the image's centre the steps add up to (p - width / 2) * sx +
  // width * sx + x. With width 100, sx 2 and x 10, the left edge at -50 lands on 10 and the right
  // edge at 50 on 210. The translation by the scaled size has to follow the scaling, since it is
  // already in scaled units.
  t.Translate(-width * 0.5f, -height * 0.5f);
  t.Scale(sx, sy);
  t.Translate(width * sx, height * sy);
  t.Translate(x, y);
  g->DrawImageTransform(image, t, 0, 0);
  g->SetDrawMode(saved_mode);
  g->SetColor(saved_colour);
  g->SetTintImages(saved_tint);
}

void blit_at(Loom::Image* image, Loom::Graphics* g, float x, float y, const Loom::Color& colour, int draw_mode) {
  if (!image || !g) return;
  // The translation is added as a float and not rounded, which keeps the sub-pixel part that
  // blit() drops.
  destination(g)->BlitF(image, g->GetTranslateX() + x, g->GetTranslateY() + y, whole(image), g->GetClipRect(), colour,
                        draw_mode);
}

void draw_quad(Loom::Image* image, Loom::Graphics* g, const Loom::Point2f& p1, const Loom::Point2f& p2,
               const Loom::Point2f& p3, const Loom::Point2f& p4, const Loom::Color& colour, int draw_mode) {
  if (!image || !g) return;
  const uint32_t packed = colour.ToInt();
  const auto corner = [packed](const Loom::Point2f& p, float u, float v) {
    Loom::TriVertex vertex;
    vertex.x = p.x;
    vertex.y = p.y;
    vertex.u = u;
    vertex.v = v;
    vertex.color = packed;
    return vertex;
  };
  // Texture coordinates run from 0 to 1 over the image, whatever its size in pixels, and go round
  // the corners in order from the top left.
  const Loom::TriVertex a = corner(p1, 0, 0), b = corner(p2, 1, 0), c = corner(p3, 1, 1), d = corner(p4, 0, 1);
  // Both triangles share the diagonal from p1 to p3. Passing the corners in another order would
  // fold the quadrilateral over itself.
  const Loom::TriVertex triangles[2][3] = {{a, b, c}, {a, c, d}};
  // Only the mode needs saving, because the colour travels in the vertices and not in the context.
  const int saved_mode = g->GetDrawMode();
  g->SetDrawMode(draw_mode);
  g->DrawTrianglesTex(image, triangles, 2);
  g->SetDrawMode(saved_mode);
}

void draw_quad_alpha(Loom::Image* image, Loom::Graphics* g, const Loom::Point2f& p1, const Loom::Point2f& p2,
                     const Loom::Point2f& p3, const Loom::Point2f& p4, float alpha, int draw_mode) {
  Loom::Color white;
  if (white_at(alpha, white)) draw_quad(image, g, p1, p2, p3, p4, white, draw_mode);
}

void blit_rotated(Loom::Image* image, Loom::Graphics* g, float x, float y, const Loom::Color& colour, float angle,
                  float cx, float cy, int draw_mode) {
  if (!image || !g) return;
  destination(g)->BlitRotated(image, g->GetTranslateX() + x, g->GetTranslateY() + y, whole(image), g->GetClipRect(),
                              colour, draw_mode, -angle, cx, cy);
}

void blit_rotated_alpha(Loom::Image* image, Loom::Graphics* g, float x, float y, float alpha, float angle, float cx,
                        float cy, int draw_mode) {
  Loom::Color white;
  if (white_at(alpha, white)) blit_rotated(image, g, x, y, white, angle, cx, cy, draw_mode);
}

void blit_rotated_centred(Loom::Image* image, Loom::Graphics* g, float x, float y, const Loom::Color& colour,
                          float angle, int draw_mode) {
  // Checked here as well as in blit_rotated, because the image's size is read before that call.
  if (!image || !g) return;
  blit_rotated(image, g, x, y, colour, angle, static_cast<float>(image->GetWidth()) * 0.5f,
               static_cast<float>(image->GetHeight()) * 0.5f, draw_mode);
}

void blit_rotated_centred_alpha(Loom::Image* image, Loom::Graphics* g, float x, float y, float alpha, float angle,
                                int draw_mode) {
  Loom::Color white;
  if (white_at(alpha, white)) blit_rotated_centred(image, g, x, y, white, angle, draw_mode);
}

void blit(Loom::Image* image, Loom::Graphics* g, int x, int y, const Loom::Color& colour, int draw_mode) {
  if (!image || !g) return;
  Loom::Image* dest = destination(g);
  // Rounding comes after the translation is added, so fractions in it count once: a translation of
  // 10.6 with x 3 gives 14, and -2.5 with x 0 gives -2.
  const int at_x = nearest(static_cast<double>(g->GetTranslateX()) + x);
  const int at_y = nearest(static_cast<double>(g->GetTranslateY()) + y);
  const Loom::Rect target(at_x, at_y, image->GetWidth(), image->GetHeight());
  // Cut to both the destination's bounds and the clip, so the source rectangle below stays inside
  // the image. A 20 pixel wide image at x -5 is clipped to x 0 and width 15, and is then read from
  // its column 5.
  const Loom::Rect clipped = target.Intersection(whole(dest)).Intersection(g->GetClipRect());
  if (clipped.mWidth <= 0 || clipped.mHeight <= 0) return;
  dest->Blit(image, clipped.mX, clipped.mY,
             Loom::Rect(clipped.mX - at_x, clipped.mY - at_y, clipped.mWidth, clipped.mHeight), colour, draw_mode);
}

void blit_scaled(Loom::Image* image, Loom::Graphics* g, int x, int y, const Loom::Color& colour, float scale,
                 int draw_mode) {
  // Written as a negated test so that a NaN scale draws nothing.
  if (!image || !g || !(scale > 0.0f)) return;
  if (scale == 1.0f) {
    blit(image, g, x, y, colour, draw_mode);
    return;
  }
  // Sizes round to the nearest pixel: width 15 at scale 0.5 gives 7.5 + 0.5 = 8. The clip is
  // handed to the stretch uncut, since cutting the target here would change the ratio between
  // target and source.
  const Loom::Rect target(nearest(static_cast<double>(g->GetTranslateX()) + x),
                          nearest(static_cast<double>(g->GetTranslateY()) + y),
                          Loom::TruncToInt(scale * static_cast<float>(image->GetWidth()) + 0.5f),
                          Loom::TruncToInt(scale * static_cast<float>(image->GetHeight()) + 0.5f));
  destination(g)->BlitStretched(image, target, whole(image), g->GetClipRect(), colour, draw_mode, false);
}

void blit_alpha(Loom::Image* image, Loom::Graphics* g, int x, int y, float alpha, int draw_mode) {
  Loom::Color white;
  if (white_at(alpha, white)) blit(image, g, x, y, white, draw_mode);
}

void blit_scaled_alpha(Loom::Image* image, Loom::Graphics* g, int x, int y, float alpha, float scale, int draw_mode) {
  Loom::Color white;
  if (scale > 0.0f && white_at(alpha, white)) blit_scaled(image, g, x, y, white, scale, draw_mode);
}

void draw_image(Loom::Image* image, Loom::Graphics* g, int x, int y) { blit_alpha(image, g, x, y, 1.0f, 0); }

void draw_image(const std::shared_ptr<Loom::Image>& image, Loom::Graphics* g, int x, int y) {
  draw_image(image.get(), g, x, y);
}

Hsi rgb_to_hsi(double r, double g, double b) {
  Hsi out;
  out.i = (r + g + b) / 3.0;
  // Black has no colour to speak of: 0 / 0 would otherwise run on as NaN.
  if (!(out.i > 0.0)) return out;
  // Saturation is how far the least channel lies below the mean. Pure red (255, 0, 0) has mean 85
  // and least 0, so it is 1; equal channels give 0.
  out.s = 1.0 - std::min({r, g, b}) / out.i;
  // Greys stop here with hue 0, because equal channels would make the square root below 0 and the
  // division meaningless.
  if (out.s == 0.0) return out;
  // The angle from red. Green (0, 255, 0) gives -127.5 / 255 = -0.5, an angle of a third of a
  // turn. The clamp stops rounding from taking the cosine past 1, where acos returns NaN.
  const double cosine = ((r - g) + (r - b)) / 2.0 / std::sqrt((r - g) * (r - g) + (r - b) * (g - b));
  const double theta = std::acos(std::clamp(cosine, -1.0, 1.0));
  // acos covers only half a turn, so colours with more blue than green take the mirrored angle:
  // pure blue also has cosine -0.5 but ends at 2/3.
  out.h = (g < b ? kTwoPi - theta : theta) / kTwoPi;
  return out;
}

Rgb hsi_to_rgb(double h, double s, double i) {
  Rgb out;
  // Each branch works in shares of the total: k for the channel opposite the hue's third,
  // leading() for the main one, and the rest for the last, so that they sum to 1. Multiplying by 3
  // * i turns shares into channels: h 0, s 1, i 85 gives red 1 * 255.
  const double k = (1.0 - s) / 3.0;
  if (h < 1.0 / 3.0) {
    out.r = leading(h, s);
    out.b = k;
    out.g = 1.0 - (out.r + out.b);
  } else if (h < 2.0 / 3.0) {
    out.g = leading(h - 1.0 / 3.0, s);
    out.r = k;
    out.b = 1.0 - (out.r + out.g);
  } else {
    out.b = leading(h - 2.0 / 3.0, s);
    out.g = k;
    out.r = 1.0 - (out.g + out.b);
  }
  out.r *= 3.0 * i;
  out.g *= 3.0 * i;
  out.b *= 3.0 * i;
  return out;
}

std::shared_ptr<Loom::MemoryImage> shade_image(Loom::Image* image, float dh, float ds, float di) {
  if (!image) return nullptr;
  const int width = image->GetWidth();
  const int height = image->GetHeight();
  auto shaded = std::make_shared<Loom::MemoryImage>();
  shaded->Create(width, height);
  Loom::Image::Lock source(image, whole(image), 1);
  Loom::Image::Lock target(shaded.get(), whole(shaded.get()), 2);
  // When either lock yields no pixels, the caller still gets an image of the right size, not null,
  // but without the shaded pixels.
  if (!source.mBits || !target.mBits) return shaded;
  for (int y = 0; y < height; ++y) {
    // The pitch is applied to a byte pointer, so rows may be longer than width * 4 bytes.
    const auto* in = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(source.mBits) +
                                                       static_cast<std::ptrdiff_t>(y) * source.mPitch);
    auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.mBits) +
                                            static_cast<std::ptrdiff_t>(y) * target.mPitch);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = in[x];
      if ((p >> 24) == 0) {
        out[x] = p;
        continue;
      }
      Hsi hsi = rgb_to_hsi(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
      hsi.h += dh;
      hsi.s += ds;
      hsi.i += di;
      // One step is enough for a dh between -1 and 1: 0.9 + 0.3 = 1.2 becomes 0.2. A hue of
      // exactly 1 stays, and hsi_to_rgb gives it the same colour as 0.
      if (hsi.h < 0.0) {
        hsi.h += 1.0;
      } else if (hsi.h > 1.0) {
        hsi.h -= 1.0;
      }
      hsi.s = std::clamp(hsi.s, 0.0, 255.0);
      hsi.i = std::clamp(hsi.i, 0.0, 255.0);
      const Rgb rgb = hsi_to_rgb(hsi.h, hsi.s, hsi.i);
      // The source's alpha is carried over untouched; only the three colour bytes are rebuilt.
      out[x] = (p & 0xFF000000u) | channel(rgb.r) << 16 | channel(rgb.g) << 8 | channel(rgb.b);
    }
  }
  return shaded;
}

}  // namespace quern::loom
