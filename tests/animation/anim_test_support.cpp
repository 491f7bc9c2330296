#include "anim_test_support.h"

#include "animation/registration.h"
#include "q/io/factory.h"

namespace anim_test {

const char kProbeName[] = "class anim_test::Probe";

namespace {

quern::Factory<Probe, 3> probe_factory(kProbeName);

// Records typed by hand name the animation classes from the first test on.
const bool animation_classes_registered = (quern::loom::a3d::register_animation_classes(), true);

}  // namespace

}  // namespace anim_test
