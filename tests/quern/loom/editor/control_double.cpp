// The top-screen answer of controls, set by the tests. Defining Control::is_on_top_screen here
// keeps the library's own answer (which needs screen controls) out of this test program.
#include "tests/quern/loom/editor/control_double.h"

#include <set>

namespace test_support {

namespace {

std::set<const quern::loom::Control*>& off_top() {
  static std::set<const quern::loom::Control*> all;
  return all;
}

}  // namespace

void set_on_top_screen(const quern::loom::Control& control, bool on_top) {
  if (on_top) off_top().erase(&control);
  else off_top().insert(&control);
}

}  // namespace test_support

namespace quern::loom {

bool Control::is_on_top_screen() const { return !test_support::off_top().count(this); }

}  // namespace quern::loom
