/*
 * Builds a tooltip frame around one static text and hands ownership to the caller. The call
 * without placeholders forwards an empty map to the other, so both kinds of balloon get the same
 * look from one place.
 */
#include "game/screens/tutorial_balloon.h"

#include <boost/shared_ptr.hpp>

#include "framework/media/color.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

std::unique_ptr<quern::loom::Tooltip> make_tutorial_balloon(const std::string& text_path) {
  return make_tutorial_balloon(text_path, PlaceholderMap());
}

std::unique_ptr<quern::loom::Tooltip> make_tutorial_balloon(const std::string& text_path,
                                                            const PlaceholderMap& placeholders) {
  auto balloon = std::make_unique<quern::loom::Tooltip>("root/tutorial/baloon", quern::loom::kCommonPropertyManagerId);
  // The look is read once and no updater is passed, so a balloon already built keeps its size,
  // font and colour when the properties change.
  quern::loom::LoomPropertyHolder look("root/tutorial", quern::loom::kLangPropertyManagerId);
  const math::Dimensions2<int> text_dim = look.property("text_dim", math::Dimensions2<int>{300, 200}, nullptr);
  const std::string text_font = look.property_text("text_font", std::string(), nullptr);
  const Loom::Color text_color = look.property("text_color", Loom::Color(255, 255, 255), nullptr);

  quern::loom::Skin& skin = quern::loom::skin();
  auto text = boost::shared_ptr<quern::loom::StaticText>(new quern::loom::StaticText());
  text->set_dimensions(text_dim);
  text->set_position({0, 0});
  text->set_font(skin.find_font(text_font));
  text->set_color(text_color);
  // The font and the starting size are set before the text, and fitting comes last, so the frame
  // receives content that already has its final size.
  text->set_text(skin.text_with_placeholders(text_path, placeholders));
  text->fit_to_text();
  balloon->set_content(text);
  return balloon;
}

}  // namespace quern::fern_hollow
