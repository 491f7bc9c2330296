#pragma once
// The lookup service through which screens and controls read their layout, look and texts.
// Two skins live side by side: the language skin and the common skin.
#include <memory>
#include <string>

namespace Loom {
class Font;
}

namespace quern::loom {

class Skin {
 public:
  // The font of a resource id; empty when the skin has none (loaded on first use while the
  // skins load on demand).
  std::shared_ptr<Loom::Font> find_font(const std::string& id);
};

// The language skin.
Skin& skin();
Skin& common_skin();

// While set, skin resources are loaded on first use, and a resource group counts as loaded as
// soon as it is asked for.
bool skins_load_on_demand();
void set_skins_load_on_demand(bool on);

}  // namespace quern::loom
