#pragma once
// Turns a font name from a property file into a font.
#include <memory>
#include <string>

namespace Loom {
class Font;
}

namespace quern::loom {

class FontLoader {
 public:
  virtual ~FontLoader() = default;
  // Empty when the name gives no font.
  virtual std::shared_ptr<Loom::Font> load(const std::string& name) = 0;
};

// A loaded font resource of that id, else the current skin's font file at that path; the answer
// for the last name is kept until another name is asked for.
std::shared_ptr<FontLoader> make_universal_font_loader();

}  // namespace quern::loom
