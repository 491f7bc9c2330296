#pragma once
// Where every balloon of the game goes: above and to the left of the point it explains, pulled
// back into the window at the right and bottom edges, and flipped to the other side of the point
// when it would leave the window at the left or top.
namespace quern::loom {
class Tooltip;
}

namespace quern::fern_hollow {

// A balloon mirrored either way is placed by the mirrored rule alone, without a window check.
void place_tooltip(quern::loom::Tooltip* tooltip, int x, int y, int gap);

}  // namespace quern::fern_hollow
