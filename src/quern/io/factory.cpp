/*
 * Supplies the errors of factory lookup and the shortening of namespace names. The throw helpers
 * put the type's name into a FactoryExc, either for a factory not found or for one that cannot
 * copy.
 */
#include <cstdio>
#include <string>

#include "q/exception.h"
#include "q/io/factory.h"
#include "q/type_name.h"

namespace quern {

QUERN_REGISTER_TYPE_NAME(FactoryExc, "class quern::FactoryExc");

FactoryExc::FactoryExc(const std::string& name, int code) : name_(name), code_(code) {}

FactoryExc::FactoryExc(MessageTag, const char* message, const std::string& name)
    : Exception(message), name_(name) {}

void FactoryExc::format_message(char* buffer) const {
  // A name too long for the buffer is cut, still terminated.
  std::snprintf(buffer, kMessageSize, "Factory<%s> not found", name_.c_str());
}

// Rewrites each long form in place wherever it occurs: "graphics::Mesh" becomes "g::Mesh". The
// result tells find_factory whether a second lookup is worthwhile.
bool normalize_factory_name_(std::string& name) {
  static const struct {
    const char* from;
    const char* to;
  } kShortForms[] = {
      {"windows::", "win::"},   {"graphics::", "g::"}, {"mathematics::", "math::"},
      {"scene_graph::", "sg::"}, {"direct3d::", "d3d::"},
  };
  bool changed = false;
  for (const auto& form : kShortForms) {
    const std::string from = form.from;
    const std::string to = form.to;
    // The search goes on at the replacement itself.
    for (size_t at = name.find(from); at != std::string::npos; at = name.find(from, at)) {
      // Each replacement is shorter than what it replaces, so the loop ends.
      name.replace(at, from.size(), to);
      changed = true;
    }
  }
  return changed;
}

void throw_factory_exception(const std::string& name) { QUERN_THROW(FactoryExc(name, 0)); }

void throw_factory_exception(const char* name) { throw_factory_exception(std::string(name ? name : "")); }

void throw_factory_copy_unsupported_(const std::string& name) {
  const ThrowSite site{__FILE__, __LINE__, "quern::throw_factory_exception"};
  throw_reported(site, FactoryExc(FactoryExc::MessageTag(),
                                  "q::Factory::uninitialized_copy(): The factory does not support this method.",
                                  name));
}

}  // namespace quern
