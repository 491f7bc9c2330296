// The built-in "PlatformTest" face: every metric and pixel follows from the em by integer rules,
// so tests can state them by hand.
#include "platform/gdi/face.h"

namespace platform {
namespace gdi {

namespace {

class TestFace final : public Face {
 public:
  TestFace(int em, bool bold) : em_(em), bold_(bold) {
    m_.ascent = em - em / 4;
    m_.descent = em / 4;
    m_.ave_char_width = em / 2 + (bold ? 1 : 0);
    m_.max_char_width = em * 3 / 4 + (bold ? 1 : 0);
    m_.underline_offset = 1;
    m_.underline_rows = 1;
    m_.strikeout_offset = m_.ascent / 2;
    m_.strikeout_rows = 1;
  }

  const FaceMetrics& metrics() const override { return m_; }

  int advance(char32_t code) override {
    if (code < 0x20) return 0;
    int a = em_ / 2;
    if (code == U' ') a = em_ / 4;
    if (code == U'W' || code == U'M' || code == U'w' || code == U'm') a = em_ * 3 / 4;
    return a + (bold_ ? 1 : 0);
  }

  void render(char32_t code, GlyphImage& out) override {
    out = GlyphImage{};
    const int a = advance(code);
    if (code <= 0x20 || a < 2) return;
    out.left = 0;
    out.top = m_.ascent;
    out.width = a - 1;
    out.rows = m_.ascent;
    out.coverage.assign(static_cast<size_t>(out.width) * out.rows, 255);
    for (int r = 0; r < out.rows; ++r) out.coverage[static_cast<size_t>(r) * out.width + out.width - 1] = 128;
  }

  std::string file() const override { return std::string(); }

 private:
  int em_;
  bool bold_;
  FaceMetrics m_;
};

}  // namespace

std::shared_ptr<Face> make_test_face(const LOGFONTA& font) {
  // No leading: the cell height is the em.
  int em = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  if (em == 0) em = kDefaultEm;
  return std::make_shared<TestFace>(em, font.lfWeight >= FW_SEMIBOLD);
}

}  // namespace gdi
}  // namespace platform
