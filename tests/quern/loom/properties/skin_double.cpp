// The skin seam for the property tests: one skin whose only font is "font.title".
#include "tests/quern/loom/properties/skin_double.h"

#include "src/quern/loom/gui/skin.h"

namespace test_support {

std::shared_ptr<Loom::Font> title_font() {
  static const std::shared_ptr<Loom::Font> font = std::make_shared<NamedFont>();
  return font;
}

}  // namespace test_support

namespace quern::loom {

std::shared_ptr<Loom::Font> Skin::find_font(const std::string& id) {
  return id == "font.title" ? test_support::title_font() : nullptr;
}

Skin& skin() {
  static Skin the_skin;
  return the_skin;
}

}  // namespace quern::loom
