#pragma once
// The object through which the rest of the system reads and edits the values of one property
// set. A holder stays registered with its manager for its whole life; once the manager removes
// its set the holder is unattached and answers with the defaults it is given.
#include <cstdint>
#include <string>

namespace quern::properties {

class Properties;
class PropertyManager;

class PropertyHolder {
 public:
  // The manager's set of that name, created when the manager has none.
  PropertyHolder(PropertyManager* manager, const std::string& name);
  // A sub-holder over another set, reading on behalf of `owner`.
  PropertyHolder(PropertyManager* manager, PropertyHolder* owner, Properties* set);
  virtual ~PropertyHolder();
  PropertyHolder(const PropertyHolder&) = delete;
  PropertyHolder& operator=(const PropertyHolder&) = delete;

  // The set's name; empty when unattached.
  const std::string& name() const;
  Properties* properties() const { return set_; }
  PropertyManager* manager() const { return manager_; }
  PropertyHolder* owner() const { return owner_; }
  uint64_t creation_number() const { return creation_number_; }

 private:
  friend class PropertyManager;
  void detach_() { set_ = nullptr; }

  PropertyManager* manager_;
  Properties* set_;
  PropertyHolder* owner_ = nullptr;
  uint64_t creation_number_;
};

}  // namespace quern::properties
