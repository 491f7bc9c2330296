#pragma once
// The balloon frame every tutorial hint of the game uses, holding one text of the skin in the
// look of the language's "root/tutorial" group. The caller places it and adds it to a control.
#include <memory>
#include <string>

#include "q/placeholder_map.h"

namespace quern::loom {
class Tooltip;
}

namespace quern::fern_hollow {

std::unique_ptr<quern::loom::Tooltip> make_tutorial_balloon(const std::string& text_path);
// The same with the text's placeholders filled.
std::unique_ptr<quern::loom::Tooltip> make_tutorial_balloon(const std::string& text_path,
                                                            const PlaceholderMap& placeholders);

}  // namespace quern::fern_hollow
