/*
 * Copies objects of run-time type through their registered factories. copy_object_ opens a
 * CloneScope for an outermost copy or joins the context of the copy already running, and
 * clone_object_ then allocates and copies. The context maps each source to its copy, so a source
 * met twice in one run through copy_object_ yields one copy.
 */
#include "q/io/clone.h"

#include <unordered_map>

#include "q/io/factory.h"

namespace quern {

namespace {

// Copies run on the main thread only.
CloneContext* g_current_clone_context = nullptr;

}  // namespace

struct CloneContext::Map {
  std::unordered_map<const void*, void*> copies;
  std::unordered_map<const void*, boost::shared_ptr<void>> shared;
};

CloneContext::CloneContext() : map_(new Map) {}

CloneContext::~CloneContext() = default;

void* CloneContext::find(const void* source) const {
  auto it = map_->copies.find(source);
  return it == map_->copies.end() ? nullptr : it->second;
}

void CloneContext::record(const void* source, void* copy) { map_->copies[source] = copy; }

void CloneContext::forget(const void* source) { map_->copies.erase(source); }

boost::shared_ptr<void> CloneContext::shared_copy(const void* source) const {
  auto it = map_->shared.find(source);
  return it == map_->shared.end() ? boost::shared_ptr<void>() : it->second;
}

void CloneContext::keep_shared(const void* source, const boost::shared_ptr<void>& copy) {
  map_->shared[source] = copy;
}

CloneContext* CloneContext::current() { return g_current_clone_context; }

// Scopes nest: each remembers the context it displaces and its destructor puts that back, so they
// must end in reverse order.
CloneScope::CloneScope() {
  context.previous_ = g_current_clone_context;
  g_current_clone_context = &context;
}

CloneScope::~CloneScope() { g_current_clone_context = context.previous_; }

void* clone_object_(const void* source, const TypeNameOf& type_name_of, CloneContext& context) {
  const std::string name = type_name_of();
  AbstractFactory* factory = find_factory(name);
  if (!factory) throw_factory_exception(name);
  void* copy = factory->allocate();
  if (!copy) throw_factory_exception(factory->name());
  // Recorded first, so references back to the source met while copying find this copy.
  context.record(source, copy);
  try {
    factory->uninitialized_copy(copy, source);
  } catch (...) {
    // Unrecorded before the block is freed, so no later find returns dead storage.
    context.forget(source);
    factory->deallocate(copy);
    throw;
  }
  return copy;
}

void* copy_object_(const void* source, const TypeNameOf& type_name_of) {
  if (CloneContext* running = CloneContext::current()) {
    // This ends cycles: if A refers to B and B back to A, the second request for A gets the copy
    // already recorded.
    if (void* made = running->find(source)) return made;
    return clone_object_(source, type_name_of, *running);
  }
  CloneScope scope;
  return clone_object_(source, type_name_of, scope.context);
}

}  // namespace quern
