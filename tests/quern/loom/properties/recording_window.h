/*
 * Records each named call as a short text in one list, so a test can compare a whole conversation,
 * order included, with a literal list. The calls that carry sets also keep their latest argument,
 * and the callback handed over is stored so that a test can call back through it as the real
 * window would. The window owns neither the callback nor the sets it is given, and it changes
 * nothing in them.
 */
#pragma once
// Stands in for the external property window library: records what the program calls and
// answers with the selection the test sets.
#include <string>
#include <vector>

#include "src/quern/loom/loom_property_manager.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_wnd_interface.h"

namespace test_support {

namespace qp = quern::properties;
namespace ql = quern::loom;
namespace pw = quern::prop_wnd;

// The reserved slots leave no record, so a call to one of them would not show up in a test's list.
class RecordingWindow : public pw::PropertyWndInterface {
 public:
  void reserved_0() override {}
  void set_callback(pw::PropertyWndCallback* c) override {
    callback = c;
    calls.push_back(c ? "set_callback" : "set_callback(none)");
  }
  void reserved_2() override {}
  void show_at(const pw::SetList& sets, int x, int y) override {
    last = sets;
    calls.push_back("show_at " + std::to_string(x) + "," + std::to_string(y));
  }
  // Hands out the address of a member, so the list belongs to this window and the caller must not
  // free it. Tests fill it directly.
  pw::SetList* selection() override { return &selected; }
  void select(const pw::SetList& sets) override {
    last = sets;
    calls.push_back("select");
  }
  void add_to_selection(const pw::SetList& sets) override {
    last = sets;
    calls.push_back("add_to_selection");
  }
  void clear_selection() override { calls.push_back("clear_selection"); }
  void show() override {
    // The count is read at the moment of the call, which reveals whether the index was built
    // before showing. It is -1 when no callback is set.
    calls.push_back("show with " + std::to_string(callback ? callback->properties_count() : -1) + " sets");
  }
  void hide() override { calls.push_back("hide"); }
  void reserved_10() override {}
  void reserved_11() override {}
  void on_property_changed(qp::Property* p) override { calls.push_back("changed " + p->name()); }
  void on_properties_added(qp::Properties* s) override { calls.push_back("added " + s->name()); }
  void on_properties_removed(qp::Properties* s) override { calls.push_back("removed " + s->name()); }
  void on_holder_added(qp::PropertyHolder*) override { calls.push_back("holder added"); }
  void on_holder_removed(qp::PropertyHolder*) override { calls.push_back("holder removed"); }
  void add_manager(ql::LoomPropertyManager*) override { calls.push_back("add_manager"); }
  void remove_manager(ql::LoomPropertyManager*) override { calls.push_back("remove_manager"); }
  void reserved_19() override {}

  pw::PropertyWndCallback* callback = nullptr;
  std::vector<std::string> calls;
  // Each call that carries sets overwrites this. After add_to_selection it holds only what was
  // added, not the whole selection.
  pw::SetList last;
  pw::SetList selected;
};

}  // namespace test_support
