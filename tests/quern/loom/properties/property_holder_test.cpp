/*
 * Reads int, bool, float and text values through holders attached to a set. A read returns the
 * stored or inherited value, or else stores the caller's default and returns that; an updater
 * passed along is registered in the set under the holder. A holder enters itself with the manager
 * when made, and its destruction takes it and its updaters out again. Sub-holders, references to
 * other sets and holders that have lost their set vary this path.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "src/quern/loom/properties/property_holder.h"
#include "src/quern/loom/properties/property_view.h"
#include "tests/quern/loom/properties/recording.h"

namespace qp = quern::properties;
using test_support::add;
using test_support::journal_updater;
using test_support::Journal;

namespace {

// An empty updater, for reads that want only the value and register nothing.
const qp::UpdaterPtr kNone;

class HolderTest : public ::testing::Test {
 protected:
  qp::PropertyManager manager;
  qp::Properties* set = manager.create_properties("button");
  Journal journal;
  // The view holder is shared by the whole process, so it is dropped on both sides of each test.
  // This call also runs when none was made, so deletion has to allow for that.
  void SetUp() override { qp::delete_property_view_holder(); }
  void TearDown() override { qp::delete_property_view_holder(); }
};

TEST_F(HolderTest, AMissingSetIsCreatedAndTheHolderRegistered) {
  test_support::JournalListener listener(journal, "");
  manager.add_listener(&listener);
  {
    qp::PropertyHolder holder(&manager, "missing");
    ASSERT_NE(manager.find_properties("missing"), nullptr);
    EXPECT_EQ(holder.properties(), manager.find_properties("missing"));
    EXPECT_EQ(holder.name(), "missing");
    EXPECT_TRUE(manager.is_modified());
    EXPECT_EQ(manager.holders().count(&holder), 1u);
  }
  manager.remove_listener(&listener);
  // The set is reported before the holder, since the constructor makes the missing set first; the
  // last entry comes from the end of the block.
  EXPECT_EQ(journal, (Journal{"added missing", "holder+ ", "holder- "}));
  EXPECT_TRUE(manager.holders().empty());
}

TEST_F(HolderTest, IntReadStoresTheDefaultOnceAndParsesLikeAtoi) {
  qp::PropertyHolder holder(&manager, "button");
  // The name is missing, so 5 is stored both as the value and as the default.
  EXPECT_EQ(holder.property("size", 5, kNone), 5);
  qp::Property* size = set->property("size");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->value(), "5");
  EXPECT_EQ(size->default_value(), "5");
  // The property exists by now, so the 7 is neither returned nor recorded as a new default.
  EXPECT_EQ(holder.property("size", 7, kNone), 5);
  EXPECT_EQ(size->default_value(), "5");
  EXPECT_EQ(holder.property("negative", -12, kNone), -12);
  EXPECT_EQ(set->property("negative")->value(), "-12");

  struct Case {
    const char* text;
    int as_int;
    bool as_bool;
  } cases[] = {{"12abc", 12, false}, {"abc", 0, false}, {"  -3x", -3, false}, {"TRUE", 0, false},
               {"1", 1, false},      {"true", 0, true},  {"true ", 0, false}};
  // Integers take leading blanks, a sign and digits and stop at the rest: "  -3x" gives -3, and
  // "abc" gives 0, not the default 99. Only the exact text "true" is true; other letter case, a
  // trailing blank or "1" give false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    add(set, "int", c.text);
    add(set, "bool", c.text);
    EXPECT_EQ(holder.property("int", 99, kNone), c.as_int);
    EXPECT_EQ(holder.property("bool", true, kNone), c.as_bool);
    // Removed so that the next round adds its own text under the same names.
    set->remove_property("int");
    set->remove_property("bool");
  }
  EXPECT_TRUE(holder.property("fresh_bool", true, kNone));
  EXPECT_EQ(set->property("fresh_bool")->value(), "true");
  EXPECT_FALSE(holder.property("fresh_false", false, kNone));
  EXPECT_EQ(set->property("fresh_false")->value(), "false");
}

TEST_F(HolderTest, FloatDefaultsAreWrittenShortAndReadBackByAtof) {
  qp::PropertyHolder holder(&manager, "button");
  for (float value : {0.1f, 1000000.0f, 2.5f, -0.00001f, 123456.0f}) {
    SCOPED_TRACE(value);
    // to_string writes six decimals, so -0.00001 still gets a name of its own instead of sharing
    // one with another value.
    const std::string name = "f" + std::to_string(value);
    EXPECT_EQ(holder.property(name, value, kNone), value);
    EXPECT_EQ(static_cast<float>(std::atof(set->property(name)->value().c_str())), value);
  }
  EXPECT_EQ(set->property("f" + std::to_string(0.1f))->value(), "0.1");
  // Six significant digits are kept: a million needs seven places and turns to exponent form,
  // while 123456 just fits. The values above survive this shortening when read back as float.
  EXPECT_EQ(set->property("f" + std::to_string(1000000.0f))->value(), "1e+06");
  EXPECT_EQ(set->property("f" + std::to_string(123456.0f))->value(), "123456");
  add(set, "junk", "x1");
  // Text without a leading number reads as 0; the default 4 serves only for a missing property.
  EXPECT_EQ(holder.property("junk", 4.0f, kNone), 0.0f);
}

TEST_F(HolderTest, TextReadCallsTheUpdaterAtOnceAndEveryRegistrationHearsChanges) {
  qp::PropertyHolder holder(&manager, "button");
  add(set, "caption", "stored");
  EXPECT_EQ(holder.property_text("caption", "default", journal_updater(journal, "a")), "stored");
  // A second registration under the same name and holder joins the first instead of replacing it.
  EXPECT_EQ(holder.property_text("caption", "default", journal_updater(journal, "b")), "stored");
  EXPECT_EQ(journal, (Journal{"a=stored", "b=stored"}));
  journal.clear();
  set->property("caption")->set_value("new");
  EXPECT_EQ(journal, (Journal{"a=new", "b=new"}));
}

TEST_F(HolderTest, InheritedPropertiesAreReadWithoutCopying) {
  qp::Properties* style = manager.create_properties("style");
  add(style, "color", "red");
  set->inherit("style");
  qp::PropertyHolder holder(&manager, "button");
  // An inherited value counts as present, so "blue" is not stored; a stored copy would cut button
  // off from later changes of the style.
  EXPECT_EQ(holder.property_text("color", "blue", kNone), "red");
  EXPECT_EQ(set->property_map().count("color"), 0u);
}

TEST_F(HolderTest, ASubHolderAddsTheNameToItsOwnerAndRegistersThereUnderTheOwner) {
  qp::Properties* common = manager.create_properties("common");
  qp::PropertyHolder owner(&manager, "button");
  {
    qp::PropertyHolder sub(&manager, &owner, common);
    // One read fills two sets: the shared one that the sub-holder reads from and the set of its
    // owner, each with 10.
    EXPECT_EQ(sub.property("width", 10, journal_updater(journal, "w")), 10);
    EXPECT_EQ(common->property("width")->value(), "10");
    ASSERT_NE(set->property("width"), nullptr);
    EXPECT_EQ(set->property("width")->default_value(), "10");
    const auto* updaters = set->updaters("width");
    ASSERT_NE(updaters, nullptr);
    // The key is the owner, not the sub-holder, so the updater lives as long as the owner; the
    // shared set gets no updater at all.
    EXPECT_EQ(updaters->count(&owner), 1u);
    EXPECT_EQ(common->updaters("width"), nullptr);
  }
  // The sub-holder's updater stays with the owner's set after the sub-holder is gone.
  journal.clear();
  set->property("width")->set_value("12");
  EXPECT_EQ(journal, (Journal{"w=12"}));
}

// Both holders register for the same name in the same set. Updaters are grouped by holder, so the
// end of one leaves those of the other in place.
TEST_F(HolderTest, DestructionDropsTheHoldersUpdatersOnly) {
  auto other = std::make_unique<qp::PropertyHolder>(&manager, "button");
  {
    qp::PropertyHolder holder(&manager, "button");
    holder.property_text("caption", "x", journal_updater(journal, "gone"));
    other->property_text("caption", "x", journal_updater(journal, "kept"));
  }
  journal.clear();
  set->property("caption")->set_value("y");
  EXPECT_EQ(journal, (Journal{"kept=y"}));
}

TEST_F(HolderTest, AnUnattachedHolderAnswersDefaultsAndTouchesNothing) {
  // Made so that the find_view check below has somewhere to look; the unattached reads must not
  // have entered a view there.
  qp::create_property_view_holder();
  qp::PropertyHolder holder(&manager, "button");
  // Takes the set away from under a live holder, which from then on behaves like one made without
  // a manager.
  manager.remove_properties("button");
  qp::PropertyHolder no_manager(nullptr, "anything");
  for (qp::PropertyHolder* h : {&holder, &no_manager}) {
    EXPECT_EQ(h->properties(), nullptr);
    EXPECT_EQ(h->name(), "");
    EXPECT_EQ(h->property_text("t", "d", journal_updater(journal, "u")), "d");
    EXPECT_EQ(h->property("i", 5, kNone), 5);
    EXPECT_TRUE(h->property("b", true, kNone));
    EXPECT_EQ(h->property("f", 0.5f, kNone), 0.5f);
    EXPECT_EQ(h->find_or_add_property("t", "d", kNone), nullptr);
    EXPECT_EQ(h->reference("style", "none"), nullptr);
    EXPECT_EQ(h->referenced_properties("style", "none"), nullptr);
  }
  EXPECT_TRUE(journal.empty());
  // None of the reads may bring the removed set back by storing its default.
  EXPECT_TRUE(manager.property_sets().empty());
  EXPECT_EQ(qp::find_view("", "t"), nullptr);
  // Losing its set does not unregister a holder, so the first one still counts; the one without a
  // manager was never entered.
  EXPECT_EQ(manager.holders().size(), 1u);
}

TEST_F(HolderTest, ReferencesInheritTheNamedSetAndAMissingOneIsMadeEmpty) {
  qp::PropertyHolder holder(&manager, "button");
  // Stores "plain" as the value and marks it as a reference, but gives null because no such set
  // exists yet. This call does not make it.
  EXPECT_EQ(holder.reference("style", "plain"), nullptr);
  EXPECT_TRUE(set->property("style")->is_reference());

  // The style already says "plain", so the default passed here has no effect; unlike reference(),
  // this call makes the missing set and inherits it.
  qp::Properties* made = holder.referenced_properties("style", "ignored");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, manager.find_properties("plain"));
  EXPECT_TRUE(made->order().empty());
  EXPECT_EQ(set->inherited().count(made), 1u);

  add(made, "color", "green");
  EXPECT_EQ(holder.property_text("color", "x", kNone), "green");
}

TEST_F(HolderTest, AReferenceThatWouldCloseACycleMakesNoSet) {
  qp::Properties* style = manager.create_properties("style");
  // Style already inherits button, so having button inherit style would close a loop. The call
  // below gives null, and the existing set stays as it was.
  style->inherit("button");
  qp::PropertyHolder holder(&manager, "button");
  EXPECT_EQ(holder.referenced_properties("style", "style"), nullptr);
  EXPECT_EQ(manager.find_properties("style"), style);
  EXPECT_TRUE(set->inherited().empty());
}

}  // namespace
