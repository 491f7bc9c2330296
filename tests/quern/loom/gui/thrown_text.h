#pragma once
// The message of what a call throws, for tests that check the skin's error texts.
#include <stdexcept>
#include <string>

namespace test_support {

// The text of the runtime error the call throws; empty when it throws none.
template <class Call>
std::string thrown_text(Call call) {
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return std::string();
}

}  // namespace test_support
