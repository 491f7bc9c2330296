#pragma once
// Updaters and listeners that write what they hear into one shared journal, so tests can check
// who was called, with what, and in which order.
#include <memory>
#include <string>
#include <vector>

#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/properties/value_updater.h"

namespace test_support {

using Journal = std::vector<std::string>;

class JournalUpdater : public quern::properties::PropertyValueUpdaterBase {
 public:
  JournalUpdater(Journal& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
  void update(const std::string& text) override { journal_.push_back(tag_ + "=" + text); }

 private:
  Journal& journal_;
  std::string tag_;
};

inline std::shared_ptr<JournalUpdater> journal_updater(Journal& journal, const std::string& tag) {
  return std::make_shared<JournalUpdater>(journal, tag);
}

class JournalListener : public quern::properties::PropertyManagerEvents {
 public:
  JournalListener(Journal& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
  void on_properties_added(quern::properties::Properties* s) override { note("added", s->name()); }
  void on_properties_removed(quern::properties::Properties* s) override { note("removed", s->name()); }
  void on_property_changed(quern::properties::Property* p) override { note("changed", p->name() + "=" + p->value()); }
  void on_holder_added(quern::properties::PropertyHolder*) override { note("holder+", ""); }
  void on_holder_removed(quern::properties::PropertyHolder*) override { note("holder-", ""); }

 private:
  void note(const char* what, const std::string& text) { journal_.push_back(tag_ + what + " " + text); }
  Journal& journal_;
  std::string tag_;
};

// Adds a property with a value to a set and answers it.
inline quern::properties::Property* add(quern::properties::Properties* set, const std::string& name,
                                        const std::string& value) {
  auto p = std::make_shared<quern::properties::Property>(name, value);
  set->add_property(p);
  return p.get();
}

}  // namespace test_support
