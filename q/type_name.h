#pragma once
// Run-time type names in the form the system stores and prints them: "class " or "struct "
// followed by the qualified name ("class quern::Exception"). Classes that are reported or
// saved register their name once; the compiler's own names never reach a file or a log.
#include <string>
#include <typeinfo>

namespace quern {

// Registers the printed name of a type; a later registration of the same type replaces it.
void register_type_name(const std::type_info& type, const char* name);

// The registered name; an unregistered type reads as "class " and its demangled name.
std::string type_name(const std::type_info& type);

template <class T>
struct TypeNameRegistration {
  explicit TypeNameRegistration(const char* name) { register_type_name(typeid(T), name); }
};

}  // namespace quern

// At namespace scope in one source file: QUERN_REGISTER_TYPE_NAME(quern::io::Failure,
// "class quern::io::Failure").
#define QUERN_TYPE_NAME_CAT2_(a, b) a##b
#define QUERN_TYPE_NAME_CAT_(a, b) QUERN_TYPE_NAME_CAT2_(a, b)
#define QUERN_REGISTER_TYPE_NAME(type, name)                                              \
  static const ::quern::TypeNameRegistration<type> QUERN_TYPE_NAME_CAT_(quern_type_name_, \
                                                                        __COUNTER__)(name)
