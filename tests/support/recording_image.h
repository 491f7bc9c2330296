/*
 * Turns drawing calls into text that a test can compare with what it expects. Each override
 * formats its arguments with Str, Name and Mode and passes the line to Log, which also notes the
 * current drawing context. Most overrides end there and change no pixels; the few that go on to
 * the base class log first, so further virtual calls the base makes on this image appear after the
 * line that caused them. Locks are the way to the stored pixels, which exist only after
 * GivePixels.
 */
#pragma once
// An image that writes every virtual call it receives to a log, one line per call, and keeps
// optional 32-bit pixels that its locks hand out. The base class's own forms (DrawRect,
// FillSpans, do_get_pixel) still run after the line is written.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/image.h"

namespace test_support {

inline std::string Str(const Loom::Rect& r) {
  // The stream writes numbers in its default form, without padding: a rectangle at 1,2 sized 3 by
  // 4 gives "1,2,3,4". Expected log lines depend on this exact text.
  std::ostringstream s;
  s << r.mX << "," << r.mY << "," << r.mWidth << "," << r.mHeight;
  return s.str();
}

inline std::string Str(const Loom::Color& c) {
  std::ostringstream s;
  s << "rgba(" << c.mRed << "," << c.mGreen << "," << c.mBlue << "," << c.mAlpha << ")";
  return s.str();
}

class RecordingImage : public Loom::Image {
public:
  RecordingImage(int width = 0, int height = 0, std::string name = "img") : name(std::move(name)) {
    // The size lives in the base class's members; GivePixels and do_lock calculate from it.
    mWidth = width;
    mHeight = height;
  }

  // Gives the image pixels, all set to value, that its locks hand out.
  void GivePixels(uint32_t value) { pixels.assign(size_t(mWidth) * mHeight, value); }

  void do_lock(Lock* lock, const Loom::Rect& r, int mode) override {
    Log("do_lock " + Str(r) + " m" + std::to_string(mode));
    lock->mRect = r;
    // Without pixels the lock gets its rectangle only; mBits and mPitch stay as the caller had
    // them.
    if (pixels.empty()) return;
    // Points at the rectangle's top left pixel inside the vector itself. In an image 10 wide, a
    // rectangle at 3,2 starts at index 2 * 10 + 3 = 23, and the pitch is 40 bytes. The rectangle
    // is not clipped, so it must lie within the image.
    lock->mBits = pixels.data() + size_t(r.mY) * mWidth + r.mX;
    lock->mPitch = mWidth * 4;
  }
  // Nothing to copy back: writes through the lock went straight into pixels.
  void do_unlock(Lock* lock) override { Log("do_unlock"); }
  Loom::Color do_get_pixel(int x, int y) override {
    Log("do_get_pixel " + std::to_string(x) + "," + std::to_string(y));
    return Image::do_get_pixel(x, y);
  }
  void FillRect(const Loom::Rect& r, const Loom::Color& c, int mode) override {
    Log("FillRect " + Str(r) + " " + Str(c) + Mode(mode));
  }
  void DrawRect(const Loom::Rect& r, const Loom::Color& c, int mode) override {
    Log("DrawRect " + Str(r) + " " + Str(c) + Mode(mode));
    Image::DrawRect(r, c, mode);
  }
  void ClearRect(const Loom::Rect& r) override { Log("ClearRect " + Str(r)); }
  void DrawLine(double x1, double y1, double x2, double y2, const Loom::Color& c, int mode) override {
    // A stream is used for the floating-point values because it drops trailing zeros: 1.5 is
    // logged as "1.5", where std::to_string would give "1.500000". It keeps six significant
    // digits.
    std::ostringstream s;
    s << "DrawLine " << x1 << "," << y1 << "," << x2 << "," << y2 << " " << Str(c) << Mode(mode);
    Log(s.str());
  }
  void FillSpans(const Loom::Span* spans, int count, const Loom::Color& c, int mode) override {
    Log("FillSpans " + std::to_string(count));
    Image::FillSpans(spans, count, c, mode);
  }
  void Blit(Image* src, int x, int y, const Loom::Rect& s, const Loom::Color& c, int mode) override {
    Log("Blit " + Name(src) + " " + std::to_string(x) + "," + std::to_string(y) + " src " + Str(s) + " " + Str(c) +
        Mode(mode));
  }
  void BlitF(Image* src, float x, float y, const Loom::Rect& s, const Loom::Rect& clip, const Loom::Color& c,
             int mode) override {
    std::ostringstream o;
    // Colour and mode are not in the line, so comparing logs does not show a difference in them.
    o << "BlitF " << Name(src) << " " << x << "," << y << " src " << Str(s) << " clip " << Str(clip);
    Log(o.str());
  }
  void BlitRotated(Image* src, float x, float y, const Loom::Rect& s, const Loom::Rect& clip, const Loom::Color& c,
                   int mode, double angle, float cx, float cy) override {
    std::ostringstream o;
    o << "BlitRotated " << Name(src) << " " << x << "," << y << " src " << Str(s) << " a" << angle << " c" << cx << ","
      << cy;
    Log(o.str());
  }
  void BlitStretched(Image* src, const Loom::Rect& d, const Loom::Rect& s, const Loom::Rect& clip, const Loom::Color& c,
                     int mode, bool fast) override {
    // "fast" is written only when set; colour and mode are left out.
    Log("BlitStretched " + Name(src) + " " + Str(d) + " src " + Str(s) + " clip " + Str(clip) + (fast ? " fast" : ""));
  }
  void BlitMatrix(Image* src, float x, float y, const Loom::Matrix3& m, const Loom::Rect& clip, const Loom::Color& c,
                  int mode, const Loom::Rect& s, bool blend) override {
    std::ostringstream o;
    // The matrix itself is not logged, nor are the clip, colour and mode.
    o << "BlitMatrix " << Name(src) << " " << x << "," << y << " src " << Str(s) << (blend ? " blend" : "");
    Log(o.str());
  }
  void BlitTriangles(Image* src, const Loom::TriVertex (*t)[3], int count, const Loom::Rect& clip, const Loom::Color& c,
                     int mode, float tx, float ty, bool blend) override {
    std::ostringstream o;
    // Logs how many triangles came and their offset, not their vertices.
    o << "BlitTriangles " << Name(src) << " " << count << " t" << tx << "," << ty;
    Log(o.str());
  }
  void BlitMirrored(Image* src, int x, int y, const Loom::Rect& s, const Loom::Color& c, int mode) override {
    Log("BlitMirrored " + Name(src) + " " + std::to_string(x) + "," + std::to_string(y) + " src " + Str(s));
  }
  void BlitStretchedMirrored(Image* src, const Loom::Rect& d, const Loom::Rect& s, const Loom::Rect& clip,
                             const Loom::Color& c, int mode, bool fast) override {
    Log("BlitStretchedMirrored " + Name(src) + " " + Str(d) + " src " + Str(s));
  }
  void Create(int width, int height) override {
    Log("Create " + std::to_string(width) + "," + std::to_string(height));
    mWidth = width;
    mHeight = height;
  }
  void begin_draw() override { Log("begin_draw"); }
  void end_draw() override { Log("end_draw"); }

  std::string name;
  std::vector<std::string> log;
  std::vector<uint32_t> pixels;
  // The drawing context each call found recorded as current, for the calls made by one.
  std::vector<const Loom::Graphics*> graphicsAtCall;

private:
  // Mode 0 adds nothing, so a line without a suffix means mode 0, while mode 1 ends in " m1".
  // do_lock writes its mode itself, 0 included.
  static std::string Mode(int mode) { return mode ? " m" + std::to_string(mode) : ""; }
  static std::string Name(Image* image) {
    // A null image and one of another class both fail the cast and are logged as "?".
    auto* r = dynamic_cast<RecordingImage*>(image);
    return r ? r->name : "?";
  }
  void Log(const std::string& line) {
    // The two vectors grow together, so graphicsAtCall[i] belongs to log[i]; clear both or
    // neither. Only the context's address is kept, which does not keep the context alive.
    log.push_back(line);
    graphicsAtCall.push_back(GetGraphics());
  }
};

}  // namespace test_support
