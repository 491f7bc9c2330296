#pragma once
#include <memory>

#include "framework/media/font.h"

namespace test_support {

class NamedFont : public Loom::Font {
 public:
  Loom::Font* Clone() override { return new NamedFont; }
};

// The one font of the test skin, under the id "font.title".
std::shared_ptr<Loom::Font> title_font();

}  // namespace test_support
