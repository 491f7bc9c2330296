#include <cstdint>
#include <string>
#include <unordered_map>

#include "q/io/factory.h"

namespace quern {

// FactoryRegistry has external linkage, so the hash it holds needs it too (GCC warns when a batch
// includes this file); the namespace keeps its name apart from other files'.
namespace factory_registry_detail {

// h = 5h + c over the name's bytes as signed chars.
struct NameHash {
  size_t operator()(const std::string& name) const {
    uint32_t h = 0;
    for (char c : name) h = 5 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return h;
  }
};

}  // namespace factory_registry_detail

// Name -> newest factory; older ones of a name hang off it through `next`. No lock: factories
// come and go during static initialisation and destruction, on one thread.
class FactoryRegistry {
 public:
  // Made by the first factory, so it outlives every static factory.
  static FactoryRegistry& instance() {
    static FactoryRegistry registry;
    return registry;
  }

  void enter(AbstractFactory* factory) {
    auto it = heads_.find(factory->name_);
    if (it == heads_.end()) {
      factory->next_ = nullptr;
      heads_.emplace(factory->name_, factory);
    } else {
      factory->next_ = it->second;
      it->second = factory;
    }
  }

  void leave(AbstractFactory* factory) {
    auto it = heads_.find(factory->name_);
    if (it == heads_.end()) return;
    if (it->second == factory) {
      if (factory->next_)
        it->second = factory->next_;
      else
        heads_.erase(it);
      return;
    }
    // Destroyed out of order (factories made at run time): unlink it where it sits.
    for (AbstractFactory* f = it->second; f; f = f->next_) {
      if (f->next_ == factory) {
        f->next_ = factory->next_;
        return;
      }
    }
  }

  AbstractFactory* find(const std::string& name) const {
    auto it = heads_.find(name);
    return it == heads_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string, AbstractFactory*, factory_registry_detail::NameHash> heads_;
};

AbstractFactory::AbstractFactory(const char* name) : name_(name ? name : "") {
  if (!name_.empty()) FactoryRegistry::instance().enter(this);
}

AbstractFactory::~AbstractFactory() {
  if (!name_.empty()) FactoryRegistry::instance().leave(this);
}

void AbstractFactory::deallocate(void* storage) { ::operator delete(storage); }

size_t AbstractFactory::block_size() const { return 0; }

AbstractFactory* find_factory(const std::string& name) {
  FactoryRegistry& registry = FactoryRegistry::instance();
  if (AbstractFactory* f = registry.find(name)) return f;
  std::string shorter = name;
  return normalize_factory_name_(shorter) ? registry.find(shorter) : nullptr;
}

AbstractFactory* find_factory(const char* name) { return find_factory(std::string(name ? name : "")); }

}  // namespace quern
