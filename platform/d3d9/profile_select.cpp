// Which profile the next Direct3DCreate9 takes.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/testing/d3d9_profile.h"

namespace platform {
namespace testing {
namespace d3d {
namespace {

// A null chosen means that no test has picked a profile, and the environment or the default
// decides. The lock guards the pointer and what it points to.
struct Choice {
  std::mutex lock;
  std::unique_ptr<Profile> chosen;
};

Choice& choice() {
  static Choice c;
  return c;
}

}  // namespace

// The name is resolved before the lock is taken, so an unknown one throws and leaves the earlier
// choice in place.
void use_profile(const std::string& name) { use_profile(builtin_profile(name)); }

void use_profile(const Profile& profile) {
  Choice& c = choice();
  std::lock_guard<std::mutex> g(c.lock);
  c.chosen.reset(new Profile(profile));
}

void use_default_profile() {
  Choice& c = choice();
  std::lock_guard<std::mutex> g(c.lock);
  c.chosen.reset();
}

Profile current_profile() {
  {
    Choice& c = choice();
    std::lock_guard<std::mutex> g(c.lock);
    // The copy is made while the lock is held, so a concurrent change cannot free the profile
    // halfway.
    if (c.chosen) return *c.chosen;
  }
  const char* env = std::getenv("PLATFORM_D3D_PROFILE");
  // An empty variable counts as unset.
  if (env && *env) {
    try {
      return builtin_profile(env);
    } catch (const std::invalid_argument&) {
      std::fprintf(stderr, "d3d9: unknown PLATFORM_D3D_PROFILE \"%s\", using the default profile\n", env);
    }
  }
  return builtin_profile("default");
}

}  // namespace d3d
}  // namespace testing
}  // namespace platform
