#pragma once
// Factories make objects of one class by name. Named factories enter one process-wide table
// when they are built (as static objects) and leave it when destroyed; object streams find
// them by the class names they store, and deep copies find them by dynamic type.
#include <cstddef>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "q/exception.h"
#include "q/io/object.h"
#include "q/type_name.h"

namespace quern {

class FactoryRegistry;

// Pointers of create() and destroy() are io::Object addresses for io::Object classes (what
// object streams hold); those of allocate(), deallocate() and uninitialized_copy() are
// addresses of the whole object.
class AbstractFactory {
 public:
  // A factory with a name is found by it; a later one of the same name hides it while alive.
  explicit AbstractFactory(const char* name);
  AbstractFactory(const AbstractFactory&) = delete;
  AbstractFactory& operator=(const AbstractFactory&) = delete;
  virtual ~AbstractFactory();

  // Storage for one object, nothing constructed.
  virtual void* allocate() = 0;
  // Destroys an object this factory made; null is ignored.
  virtual void destroy(void* object) = 0;
  // A new default-constructed object.
  virtual void* create() = 0;
  // Copy-constructs the source into storage from allocate().
  virtual void uninitialized_copy(void* storage, const void* source) = 0;
  // Gives back storage from allocate() that holds no object.
  virtual void deallocate(void* storage);
  // The bytes a raw block made by create() holds. Factories of objects answer 0: a stream
  // never reads raw bytes into an object.
  virtual size_t block_size() const;
  // Whether create() makes io::Object classes, which object records may name; other
  // factories make only blocks.
  virtual bool makes_objects_() const { return false; }
  // What the blocks this factory makes are: a back reference to a block is handed only to a
  // reader whose factory answers the same. Each factory's blocks are its own kind.
  virtual const void* block_kind_() const { return this; }
  // The object the blocks of this factory belong to (count blocks); null for none.
  virtual const void* block_owner_() const { return nullptr; }

  const std::string& name() const { return name_; }
  // The factory registered earlier under the same name.
  AbstractFactory* next() const { return next_; }

 private:
  friend class FactoryRegistry;

  std::string name_;
  AbstractFactory* next_ = nullptr;
};

// Thrown for a class without factory, or a copy the factory cannot make.
class FactoryExc : public Exception {
 public:
  // The message, made on demand: "Factory<name> not found".
  FactoryExc(const std::string& name, int code);

  struct MessageTag {};
  // An exception with a message of its own.
  FactoryExc(MessageTag, const char* message, const std::string& name);

  const std::string& name() const { return name_; }
  int code() const { return code_; }

 protected:
  void format_message(char* buffer) const override;

 private:
  std::string name_;
  int code_ = 0;
};

// The newest factory of a name; on a miss, the name with long namespace spellings shortened
// ("graphics::" to "g::" and so on). Null when both miss.
AbstractFactory* find_factory(const std::string& name);
AbstractFactory* find_factory(const char* name);
// Shortens every long namespace spelling in place; true when anything changed.
bool normalize_factory_name_(std::string& name);

// Reports, then throws FactoryExc(name, 0).
[[noreturn]] void throw_factory_exception(const std::string& name);
[[noreturn]] void throw_factory_exception(const char* name);
// Reports, then throws the FactoryExc of a factory that cannot copy.
[[noreturn]] void throw_factory_copy_unsupported_(const std::string& name);

// The factory of class T, registered under its printed type name; registering it also
// gives T that name for quern::type_name. N = 2: no copies; N = 3: copy construction.
template <class T, int N>
class Factory : public AbstractFactory {
  static_assert(N == 2 || N == 3, "Factory<T, 2> or Factory<T, 3>");

 public:
  explicit Factory(const char* name) : AbstractFactory(name) { register_type_name(typeid(T), name); }

  void* allocate() override { return ::operator new(sizeof(T)); }

  void destroy(void* object) override {
    if (!object) return;
    if constexpr (std::is_base_of<io::Object, T>::value)
      delete static_cast<io::Object*>(object);
    else
      delete static_cast<T*>(object);
  }

  void* create() override {
    T* object = new T();
    if constexpr (std::is_base_of<io::Object, T>::value)
      return static_cast<io::Object*>(object);
    else
      return object;
  }

  bool makes_objects_() const override { return std::is_base_of<io::Object, T>::value; }

  void uninitialized_copy(void* storage, const void* source) override {
    if constexpr (N == 3) {
      if (storage) new (storage) T(*static_cast<const T*>(source));
    } else {
      throw_factory_copy_unsupported_(name());
    }
  }
};

}  // namespace quern
