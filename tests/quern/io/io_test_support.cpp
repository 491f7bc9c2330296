/*
 * Defines the class names the header declares and registers under them a factory for each savable
 * test class but Ghost, so that streams can make the others by name.
 */
#include "io_test_support.h"

#include "q/io/factory.h"
#include "q/type_name.h"

namespace io_test {

// The extern declarations in the header give these arrays external linkage; a const at namespace
// scope has none by itself.
const char kSeedName[] = "struct io_test::Seed";
const char kCrateName[] = "class io_test::Crate";
const char kShyName[] = "struct io_test::Shy";
const char kGreedyName[] = "struct io_test::Greedy";
const char kExplodingName[] = "struct io_test::Exploding";
const char kGhostName[] = "struct io_test::Ghost";

namespace {

quern::Factory<Seed, 2> seed_factory(kSeedName);
quern::Factory<Crate, 2> crate_factory(kCrateName);
quern::Factory<Shy, 2> shy_factory(kShyName);
quern::Factory<Greedy, 2> greedy_factory(kGreedyName);
quern::Factory<Exploding, 2> exploding_factory(kExplodingName);

}  // namespace

// Named for writers, but no reader can make one.
QUERN_REGISTER_TYPE_NAME(Ghost, kGhostName);

}  // namespace io_test
