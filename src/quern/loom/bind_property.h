#pragma once
// Binds one property of a holder to a setter: the holder applies the stored value, or the
// default, through the setter and keeps the setter for later edits. A holder without a property
// set (no manager registered) keeps nothing, so the setter takes the default at once.
#include <string>
#include <utility>

#include <boost/function.hpp>

#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::loom {

namespace bind_property_detail {

template <class T>
void read(LoomPropertyHolder& holder, const std::string& name, const T& default_value,
          const properties::UpdaterPtr& updater) {
  holder.property(name, default_value, updater);
}

inline void read(LoomPropertyHolder& holder, const std::string& name, const std::string& default_value,
                 const properties::UpdaterPtr& updater) {
  holder.property_text(name, default_value, updater);
}

}  // namespace bind_property_detail

template <class T>
void bind_property(LoomPropertyHolder* holder, const std::string& name, const T& default_value,
                   boost::function<void(T)> setter) {
  if (holder && holder->properties()) {
    bind_property_detail::read(*holder, name, default_value,
                               properties::make_property_value_updater<T>(std::move(setter)));
  } else {
    setter(default_value);
  }
}

}  // namespace quern::loom
