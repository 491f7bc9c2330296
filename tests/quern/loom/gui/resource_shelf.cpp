/*
 * Makes one font and keeps it and its shelf in function statics, so later calls share them and the
 * skin's shelf lasts.
 */
#include "tests/quern/loom/gui/resource_shelf.h"

#include "src/quern/loom/gui/skin.h"

namespace test_support {

std::shared_ptr<Loom::Font> title_font() {
  static const std::shared_ptr<Loom::Font> font = [] {
    auto made = std::make_shared<NamedFont>();
    static ResourceShelf shelf;
    shelf.add_font("font.title", made);
    quern::loom::create_skin(&shelf);
    return std::shared_ptr<Loom::Font>(made);
  }();
  return font;
}

}  // namespace test_support
