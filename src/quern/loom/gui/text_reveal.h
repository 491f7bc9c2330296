#pragma once
// A typewriter over a text spot: every step reveals some more characters in full colour while
// the next ones fade in over the step.
namespace quern::loom {

class TextSpot;

struct TextReveal {
  // A step length of 0 switches the typewriter off.
  bool on() const { return seconds_per_step != 0; }
  // Nothing shown; the first characters start fading in.
  void restart(TextSpot& spot);
  void advance(TextSpot& spot, float seconds);
  bool finished(const TextSpot& spot) const;

  int chars_per_step = 0;
  float seconds_per_step = 0;
  int shown = 0;
  int appearing = 0;
  float fraction = 0;  // of the current step
  float elapsed = 0;   // in the current step
};

}  // namespace quern::loom
