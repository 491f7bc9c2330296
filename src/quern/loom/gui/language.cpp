/*
 * Keeps the language id in a function-local static, built on first use, so other static
 * initialisers can already call it.
 */
#include "src/quern/loom/gui/language.h"

namespace quern::loom {

namespace {

std::string& current_language() {
  static std::string id;
  return id;
}

}  // namespace

const std::string& language_id() { return current_language(); }

void set_language_id(const std::string& id) { current_language() = id; }

}  // namespace quern::loom
