/*
 * Gives a readable name for a C++ type. A process-wide table, filled with standard exception
 * classes and extended by register_type_name(), is asked first; a type not found there gets its
 * demangled name. One mutex guards the table for both registration and lookup.
 */
#include "q/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <ios>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <typeindex>

namespace quern {
namespace {

// The key is the exact type: a class derived from a listed one is not found under its base.
struct TypeNames {
  std::mutex lock;
  std::map<std::type_index, std::string> names;

  TypeNames() {
    // The standard classes the system reports, in the names the original run time gave them.
    names.emplace(typeid(std::exception), "class std::exception");
    names.emplace(typeid(std::logic_error), "class std::logic_error");
    names.emplace(typeid(std::domain_error), "class std::domain_error");
    names.emplace(typeid(std::invalid_argument), "class std::invalid_argument");
    names.emplace(typeid(std::length_error), "class std::length_error");
    names.emplace(typeid(std::out_of_range), "class std::out_of_range");
    names.emplace(typeid(std::runtime_error), "class std::runtime_error");
    names.emplace(typeid(std::range_error), "class std::range_error");
    names.emplace(typeid(std::overflow_error), "class std::overflow_error");
    names.emplace(typeid(std::underflow_error), "class std::underflow_error");
    names.emplace(typeid(std::bad_alloc), "class std::bad_alloc");
    names.emplace(typeid(std::bad_cast), "class std::bad_cast");
    names.emplace(typeid(std::bad_typeid), "class std::bad_typeid");
    names.emplace(typeid(std::ios_base::failure), "class std::ios_base::failure");
  }
};

// Never destroyed: registrations and lookups may happen during static destruction.
TypeNames& type_names() {
  static TypeNames* r = new TypeNames;
  return *r;
}

// Puts "class " in front even of a struct, in line with the table's names. The demangler allocates
// with malloc, hence std::free; if it fails, the mangled name is used.
std::string demangled(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return std::string("class ") + (status == 0 && text ? text.get() : type.name());
}

}  // namespace

void register_type_name(const std::type_info& type, const char* name) {
  TypeNames& r = type_names();
  std::lock_guard<std::mutex> g(r.lock);
  // Replaces an earlier name for the type, built-in ones included. A null name is stored as an
  // empty one, which type_name() then returns without demangling.
  r.names[std::type_index(type)] = name ? name : "";
}

std::string type_name(const std::type_info& type) {
  TypeNames& r = type_names();
  {
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.names.find(std::type_index(type));
    // Copied while the lock is held, since another thread may replace the stored string.
    if (it != r.names.end()) return it->second;
  }
  return demangled(type);
}

}  // namespace quern
