#include "src/quern/loom/gui/text_reveal.h"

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
  // A step length of 0 or below would never leave the loop.
  while (seconds_per_step > 0 && seconds_per_step < elapsed) {
    elapsed -= seconds_per_step;
    shown += chars_per_step;
  }
  fraction = elapsed / seconds_per_step;
  spot.set_shown_chars(shown);
  spot.set_appearing_chars(appearing, fraction);
}

bool TextReveal::finished(const TextSpot& spot) const { return shown >= int(spot.text().size()); }

}  // namespace quern::loom
