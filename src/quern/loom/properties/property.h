#pragma once
// One named value of a property set, held as text.
#include <string>

namespace quern::properties {

class Properties;

class Property {
 public:
  Property(const std::string& name, const std::string& value);
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }
  const std::string& default_value() const { return default_value_; }
  bool has_default() const { return has_default_; }
  Properties* owner() const { return owner_; }

  void set_default(const std::string& text);
  // An equal text changes nothing and tells nobody; otherwise the owner set fans the change out.
  void set_value(const std::string& text);
  // A transient property is left out when its file is saved.
  void set_transient(bool transient);
  bool is_transient() const { return transient_; }
  // A default given by a holder that the value still equals byte for byte.
  bool is_default() const { return has_default_ && value_ == default_value_; }
  // Set once the value has named a set that the owner inherits.
  void mark_reference() { reference_ = true; }
  bool is_reference() const { return reference_; }

 private:
  friend class Properties;

  std::string name_;
  std::string value_;
  std::string default_value_;
  bool has_default_ = false;
  Properties* owner_ = nullptr;
  bool transient_ = false;
  bool reference_ = false;
};

}  // namespace quern::properties
