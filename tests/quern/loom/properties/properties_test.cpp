/*
 * Follows a changed value from a set's own updaters through those of its heirs to the manager's
 * listeners, and checks how lookups fall back on inherited sets. Updaters and the listener write
 * into one shared journal, so a single comparison shows both who was called and in what order.
 * Tests that compare the journal clear it after their preparations, which leaves only the calls of
 * the step being checked.
 */
#include <gtest/gtest.h>

#include "src/quern/loom/properties/property_holder.h"
#include "tests/quern/loom/properties/recording.h"

namespace qp = quern::properties;
using test_support::add;
using test_support::journal_updater;
using test_support::Journal;

namespace {

class PropertiesTest : public ::testing::Test {
 protected:
  qp::PropertyManager manager;
  Journal journal;
  // Keeps a reference to the journal, so the journal has to be declared first.
  test_support::JournalListener listener{journal, ""};
  // Made in this order, so each set's creation number rises with the letter.
  qp::Properties* a = manager.create_properties("A");
  qp::Properties* b = manager.create_properties("B");
  qp::Properties* button = manager.create_properties("button");

  void SetUp() override {
    manager.add_listener(&listener);
    journal.clear();
  }
  // Members are destroyed in reverse order, so the listener goes before the manager and must be
  // unregistered while both still exist.
  void TearDown() override { manager.remove_listener(&listener); }
};

TEST_F(PropertiesTest, AnEqualTextCallsNobodyAndLeavesTheManagerUnmodified) {
  qp::Property* p = add(a, "x", "5");
  qp::PropertyHolder holder(&manager, "A");
  a->add_updater("x", &holder, journal_updater(journal, "u"));
  // The additions above modified the manager; without this the check for an unmodified one could
  // not pass.
  manager.save();  // clears modified
  journal.clear();

  p->set_value("5");
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(manager.is_modified());

  // A text that differs runs the updater first and the listener after it.
  p->set_value("6");
  EXPECT_EQ(journal, (Journal{"u=6", "changed x=6"}));
  EXPECT_TRUE(manager.is_modified());
}

TEST_F(PropertiesTest, LookupsFallBackToInheritedSetsUntilUninherited) {
  add(b, "colour", "red");
  EXPECT_EQ(button->property("colour"), nullptr);
  EXPECT_EQ(button->inherit("B"), b);
  ASSERT_NE(button->property("colour"), nullptr);
  // The owner is still B: inheriting makes the property visible through button without copying it.
  EXPECT_EQ(button->property("colour")->owner(), b);
  EXPECT_EQ(button->uninherit("B"), b);
  EXPECT_EQ(button->property("colour"), nullptr);
  // A set that is no longer inherited gives null, as does an unknown name in the line below.
  EXPECT_EQ(button->uninherit("B"), nullptr);
  EXPECT_EQ(button->inherit("missing"), nullptr);
}

TEST_F(PropertiesTest, OfTwoInheritedSetsTheEarlierMadeWins) {
  add(a, "size", "from A");
  add(b, "size", "from B");
  // B is inherited first on purpose. A still wins because inherited sets are searched by creation
  // number, not by the order of the inherit calls.
  button->inherit("B");
  button->inherit("A");
  EXPECT_EQ(button->property("size")->value(), "from A");
}

TEST_F(PropertiesTest, InheritanceIsTransitiveButRefusesCycles) {
  add(a, "deep", "1");
  ASSERT_EQ(b->inherit("A"), a);
  ASSERT_EQ(button->inherit("B"), b);
  // button never names A; the lookup goes from button to B to A.
  EXPECT_EQ(button->property("deep")->owner(), a);

  // A hand-edited style naming an heir, or the set itself, would make lookups run for ever.
  EXPECT_EQ(a->inherit("button"), nullptr);
  // The call above would close the ring button, B, A, button; this one names a direct heir and the
  // next the set itself. A refusal returns null and leaves no link behind.
  EXPECT_EQ(a->inherit("B"), nullptr);
  EXPECT_EQ(a->inherit("A"), nullptr);
  EXPECT_TRUE(a->inherited().empty());
  // A name found nowhere makes the lookup visit every inherited set, so it would not return if a
  // cycle had got in.
  EXPECT_EQ(a->property("nothing"), nullptr);
}

TEST_F(PropertiesTest, HeirsUpdatersRunEvenWhenTheHeirHasItsOwnProperty) {
  qp::Property* base = add(b, "width", "10");
  add(button, "width", "99");
  button->inherit("B");
  qp::PropertyHolder style(&manager, "B");
  qp::PropertyHolder control(&manager, "button");
  b->add_updater("width", &style, journal_updater(journal, "style"));
  button->add_updater("width", &control, journal_updater(journal, "control"));
  journal.clear();

  base->set_value("12");
  // The set's own updaters, then the heir's (with the changed property's text), then the
  // listeners: once from the heir's fan-out, once from the set's.
  EXPECT_EQ(journal, (Journal{"style=12", "control=12", "changed width=12", "changed width=12"}));
  // The heir's updater was handed 12, yet button's own width is untouched and still hides the
  // inherited one.
  EXPECT_EQ(button->property("width")->value(), "99");
}

// The holder's age decides before the order of registration: second.1 was registered first, but
// runs after first.1 because its holder was made later. Within one holder, second.1 stays ahead of
// second.2.
TEST_F(PropertiesTest, UpdatersRunByHolderInCreationOrderThenRegistrationOrder) {
  qp::Property* p = add(a, "x", "0");
  qp::PropertyHolder first(&manager, "A");
  qp::PropertyHolder second(&manager, "A");
  a->add_updater("x", &second, journal_updater(journal, "second.1"));
  a->add_updater("x", &first, journal_updater(journal, "first.1"));
  a->add_updater("x", &second, journal_updater(journal, "second.2"));
  journal.clear();
  p->set_value("1");
  EXPECT_EQ(journal, (Journal{"first.1=1", "second.1=1", "second.2=1", "changed x=1"}));
}

TEST_F(PropertiesTest, AReferenceSwitchPushesEveryPropertyOfTheNewSet) {
  add(a, "colour", "a-colour");
  add(b, "colour", "b-colour");
  add(b, "font", "b-font");
  qp::Property* style = add(button, "style", "A");
  // From here on the value counts as the name of a set, so changing it swaps the inherited set.
  style->mark_reference();
  ASSERT_EQ(button->inherit("A"), a);
  qp::PropertyHolder style_b(&manager, "B");
  qp::PropertyHolder control(&manager, "button");
  b->add_updater("colour", &style_b, journal_updater(journal, "B.colour"));
  button->add_updater("colour", &control, journal_updater(journal, "button.colour"));
  button->add_updater("font", &control, journal_updater(journal, "button.font"));
  journal.clear();

  style->set_value("B");
  EXPECT_TRUE(a->heirs().empty());
  EXPECT_EQ(button->inherited(), qp::Properties::SetList{b});
  EXPECT_EQ(button->property("colour")->value(), "b-colour");
  // Colour runs B's updater, then button's, then the listener twice: once for the heir and once
  // for B. Font has no updater on B, so it starts with button's. The change of style itself is
  // reported last, after the new values have been pushed.
  EXPECT_EQ(journal, (Journal{"B.colour=b-colour", "button.colour=b-colour", "changed colour=b-colour",
                              "changed colour=b-colour", "button.font=b-font", "changed font=b-font",
                              "changed font=b-font", "changed style=B"}));
}

TEST_F(PropertiesTest, AReferenceToAnUnknownNameOnlyDropsTheOldSet) {
  add(a, "colour", "a-colour");
  qp::Property* style = add(button, "style", "A");
  style->mark_reference();
  button->inherit("A");
  journal.clear();
  // With no set of that name there is nothing to push, so the listener hears only of the style.
  style->set_value("nowhere");
  EXPECT_TRUE(button->inherited().empty());
  EXPECT_EQ(button->property("colour"), nullptr);
  EXPECT_EQ(journal, (Journal{"changed style=nowhere"}));
}

TEST_F(PropertiesTest, RemovePropertyDropsItsUpdatersForGood) {
  // The test shares ownership, so the property can still be looked at after its removal.
  auto p = std::make_shared<qp::Property>("x", "1");
  a->add_property(p);
  qp::PropertyHolder holder(&manager, "A");
  a->add_updater("x", &holder, journal_updater(journal, "u"));
  a->add_updater("y", &holder, journal_updater(journal, "uy"));
  a->remove_property("x");
  // The property lives on while somebody holds it, now without a set.
  EXPECT_EQ(p->owner(), nullptr);
  EXPECT_TRUE(a->order().empty());
  EXPECT_EQ(a->property("x"), nullptr);
  EXPECT_EQ(a->updaters("x"), nullptr);
  // The updater for y stays, though the set never had a property y: updaters are kept by name, and
  // removal touches only the name given.
  ASSERT_NE(a->updaters("y"), nullptr);

  journal.clear();
  qp::Property* again = add(a, "x", "1");
  again->set_value("2");
  // The new property bears the old name, but the earlier updater does not come back.
  EXPECT_EQ(journal, (Journal{"changed x=2"}));
  a->remove_property("never there");  // nothing happens
  EXPECT_EQ(a->order().size(), 1u);
}

TEST_F(PropertiesTest, ADestroyedHolderTakesItsUpdatersAlong) {
  add(a, "x", "1");
  {
    qp::PropertyHolder holder(&manager, "A");
    a->add_updater("x", &holder, journal_updater(journal, "u"));
    a->add_updater("y", &holder, journal_updater(journal, "u"));
  }
  // Once the last updater of a name is gone the lookup gives null, not an empty collection.
  EXPECT_EQ(a->updaters("x"), nullptr);
  EXPECT_EQ(a->updaters("y"), nullptr);
}

TEST_F(PropertiesTest, OrderKeepsAdditionAndTransientMarksModified) {
  add(a, "z", "1");
  qp::Property* m = add(a, "m", "2");
  // Two views of the same set: order() keeps the order of addition, so z is first, while
  // property_map() sorts by name, so m is first.
  EXPECT_EQ(a->order().front()->name(), "z");
  EXPECT_EQ(a->property_map().begin()->first, "m");
  // Clears the modified flag, so that only set_transient can have raised it again.
  manager.save();
  m->set_transient(true);
  EXPECT_TRUE(m->is_transient());
  EXPECT_TRUE(manager.is_modified());

  m->set_default("2");
  // The answer follows the current value: 2 equals the default, 3 no longer does.
  EXPECT_TRUE(m->is_default());
  m->set_value("3");
  EXPECT_FALSE(m->is_default());
}

}  // namespace
