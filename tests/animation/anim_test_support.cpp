#include "anim_test_support.h"

#include "q/io/factory.h"

namespace anim_test {

const char kProbeName[] = "class anim_test::Probe";

namespace {

quern::Factory<Probe, 3> probe_factory(kProbeName);

}  // namespace

}  // namespace anim_test
