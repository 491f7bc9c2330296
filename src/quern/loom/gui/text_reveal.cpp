#include "src/quern/loom/gui/text_reveal.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "src/quern/loom/gui/text_spot.h"

namespace quern::loom {

void TextReveal::restart(TextSpot& spot) {
  elapsed = 0;
  fraction = 0;
  shown = 0;
  appearing = chars_per_step;
  spot.set_appearing_chars(chars_per_step, 0.0f);
  spot.set_shown_chars(0);
}

void TextReveal::advance(TextSpot& spot, float seconds) {
  elapsed += seconds;
  const int length = int(spot.text().size());
  const auto show_all = [&] {
    shown = std::max(shown, length);
    elapsed = 0;
    fraction = 0;
  };
  if (!(seconds_per_step > 0)) {
    // No step to wait for: stepping by 0 or less would never end.
    show_all();
  } else {
    // The whole steps are worked out at once, so a tiny step (a hand-edited time) costs no more
    // than a long one. A step is taken only while more than a step's time is left: an update of
    // exactly one step takes none and leaves a full fade.
    const double steps = std::ceil(double(elapsed) / seconds_per_step) - 1;
    if (steps >= 1) {
      const double total = double(shown) + steps * chars_per_step;
      if (std::isfinite(total) && std::fabs(total) < double(INT_MAX)) {
        shown = int(total);
        const double left = double(elapsed) - steps * seconds_per_step;
        elapsed = float(std::clamp(left, 0.0, double(seconds_per_step)));
      } else {
        // Steps too short to count: the text is all there at once.
        show_all();
      }
    }
    fraction = elapsed / seconds_per_step;
  }
  spot.set_shown_chars(shown);
  spot.set_appearing_chars(appearing, fraction);
}

bool TextReveal::finished(const TextSpot& spot) const { return shown >= int(spot.text().size()); }

}  // namespace quern::loom
