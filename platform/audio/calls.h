#pragma once
// Call counters of the stand-in exports and methods, read by tests.
#include <cstdint>
#include <string>

namespace platform {
namespace audio {

void count_call(const char* name);
uint64_t call_count(const std::string& name);
void reset_call_counts();

}  // namespace audio
}  // namespace platform
