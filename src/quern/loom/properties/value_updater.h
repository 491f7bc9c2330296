#pragma once
// Value updaters carry a property's text back to the object that read it: they parse the text
// into the object's type and write a variable (then call a "changed" function) or call a setter.
// Texts that do not parse are ignored; only an empty setter throws boost::bad_function_call.
#include <boost/function.hpp>
#include <memory>
#include <string>
#include <type_traits>

#include "framework/media/color.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "q/math/vector2.h"

namespace Loom {
class Font;
}

namespace quern::properties {

class PropertyValueUpdaterBase {
 public:
  virtual ~PropertyValueUpdaterBase();
  virtual void update(const std::string& text);
};

using FontPtr = std::shared_ptr<Loom::Font>;

namespace value_parse {

// Parsing for variables. Ints, floats, texts, bools and fonts always give a value; pairs need
// exactly two numbers, colours three or four (each reduced to its low eight bits).
bool for_variable(const std::string& text, int& value);
bool for_variable(const std::string& text, float& value);
bool for_variable(const std::string& text, std::string& value);
bool for_variable(const std::string& text, bool& value);
bool for_variable(const std::string& text, math::Point2<int>& value);
bool for_variable(const std::string& text, math::Vector2<int>& value);
bool for_variable(const std::string& text, math::Dimensions2<int>& value);
bool for_variable(const std::string& text, Loom::Color& value);
bool for_variable(const std::string& text, FontPtr& value);

// Setters parse as variables do, except that a colour takes three or more numbers and ignores
// those after the fourth.
template <class T>
bool for_setter(const std::string& text, T& value) {
  return for_variable(text, value);
}
bool for_setter(const std::string& text, Loom::Color& value);

}  // namespace value_parse

template <class T>
class ValueUpdater : public PropertyValueUpdaterBase {
 public:
  ValueUpdater(T* target, boost::function<void()> changed) : target_(target), changed_(std::move(changed)) {}

  void update(const std::string& text) override {
    T value{};
    if (!value_parse::for_variable(text, value)) return;
    *target_ = value;
    if (changed_) changed_();
  }

 private:
  T* target_;
  boost::function<void()> changed_;
};

// T is the setter's parameter type: a value, or a const reference for class types.
template <class T>
class PropertyValueUpdater : public PropertyValueUpdaterBase {
 public:
  explicit PropertyValueUpdater(boost::function<void(T)> setter) : setter_(std::move(setter)) {}

  void update(const std::string& text) override {
    std::decay_t<T> value{};
    if (!value_parse::for_setter(text, value)) return;
    // An empty boost::function throws bad_function_call when called.
    setter_(value);
  }

 private:
  boost::function<void(T)> setter_;
};

template <class T>
std::shared_ptr<PropertyValueUpdaterBase> make_value_updater(T* target,
                                                             boost::function<void()> changed = {}) {
  return std::make_shared<ValueUpdater<T>>(target, std::move(changed));
}

template <class T>
std::shared_ptr<PropertyValueUpdaterBase> make_property_value_updater(boost::function<void(T)> setter) {
  return std::make_shared<PropertyValueUpdater<T>>(std::move(setter));
}

template <class Object, class T>
std::shared_ptr<PropertyValueUpdaterBase> make_property_value_updater(Object* object,
                                                                      void (Object::*setter)(T)) {
  return make_property_value_updater<T>(boost::function<void(T)>([object, setter](T value) {
    (object->*setter)(value);
  }));
}

}  // namespace quern::properties
