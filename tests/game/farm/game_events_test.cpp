// The game-event broadcaster: each event's sound (or none) is asked for before any listener
// hears of it, every listener gets the same arguments in registration order, and a listener is
// never held twice.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/farm/game_events.h"
#include "src/quern/loom/named_sounds.h"
#include "game/support/game_harness.h"

namespace {

namespace fh = quern::fern_hollow;
using Log = std::vector<std::string>;

// These five addresses belong to no object; they are just distinct values to pass along and print.
// Nothing that an event reaches in these tests may read through them, so a listener or broadcaster
// that looked inside an argument would need real objects here.
fh::Bug* const kBug = reinterpret_cast<fh::Bug*>(0x10);
fh::Vegetation* const kPlant = reinterpret_cast<fh::Vegetation*>(0x20);
fh::Product* const kProduct = reinterpret_cast<fh::Product*>(0x30);
fh::InventoryItem* const kItem = reinterpret_cast<fh::InventoryItem*>(0x40);
fh::Game* const kGame = reinterpret_cast<fh::Game*>(0x50);

// Writes "<name>:<event>(<arguments>)" for every event.
class RecordingListener : public fh::GameEventsListener {
 public:
  // The log is held by reference and shared with the other listeners and the sound observer, so it
  // must outlive this object. The name is kept as a copy and tells the listeners apart in that one
  // log.
  RecordingListener(Log& log, std::string name) : log_(log), name_(std::move(name)) {}

  void on_tick(float seconds) override { note_("tick", seconds); }
  void on_bug_hit(fh::Bug* bug, float damage) override { note_("bug_hit", bug, damage); }
  void on_bug_die(fh::Bug* bug) override { note_("bug_die", bug); }
  void on_product_appear(fh::Vegetation* v, fh::Product* p) override { note_("product_appear", v, p); }
  void on_product_harvest(fh::Vegetation* v, fh::Product* p) override { note_("product_harvest", v, p); }
  void on_item_picked_up(fh::InventoryItem* item, fh::Game* game) override { note_("item_picked_up", item, game); }
  void on_vegetation_damaged(fh::Vegetation* v, float damage) override { note_("vegetation_damaged", v, damage); }
  void on_vegetation_die(fh::Vegetation* v) override { note_("vegetation_die", v); }
  void on_vegetation_withered(fh::Vegetation* v) override { note_("vegetation_withered", v); }
  void on_vegetation_hunger(fh::Vegetation* v) override { note_("vegetation_hunger", v); }
  void on_hunger_timer_started(fh::Vegetation* v, bool by_player) override {
    note_("hunger_timer_started", v, by_player);
  }
  void on_day_end() override { note_("day_end"); }
  void on_no_room(fh::Vegetation* v, fh::Product* p) override { note_("no_room", v, p); }
  void on_no_water(fh::Vegetation* v) override { note_("no_water", v); }

 private:
  // The arguments go through the stream's own formatting, which the expected texts have to match:
  // 0.25f becomes 0.25, 2.0f becomes 2, false becomes 0, and a pointer is written as its address.
  template <class... Args>
  void note_(const char* event, Args... args) {
    std::ostringstream out;
    out << name_ << ":" << event << "(";
    // It is empty before the first argument and a comma after it, so two arguments give "(x,y)"
    // and one gives "(x)". With no arguments, as for day_end, the fold expands to nothing and the
    // variable goes unused, hence the attribute.
    [[maybe_unused]] const char* separator = "";
    ((out << separator << args, separator = ","), ...);
    out << ")";
    log_.push_back(out.str());
  }

  Log& log_;
  std::string name_;
};

class GameEventsTest : public ::testing::Test {
 protected:
  // Sounds are written into the same log as the listeners' notes. That is what makes their
  // relative order checkable: a sound asked for after a listener was told would stand behind that
  // listener's line.
  void SetUp() override {
    quern::loom::set_sound_play_observer([this](const std::string& name, bool looping, int) {
      log_.push_back("sound " + name + (looping ? " looping" : ""));
    });
  }
  // The observer captures this fixture, so it has to be taken out before the fixture is destroyed;
  // a sound played later would otherwise write into a log that is gone.
  void TearDown() override { quern::loom::set_sound_play_observer(nullptr); }

  game_test::GameHarness harness_;
  Log log_;
  fh::GameEvents events_;
};

// The listeners are registered by address and live only as long as the test body, so no event may
// be raised on events_ after it, for example from TearDown.
TEST_F(GameEventsTest, EachEventPlaysItsSoundThenTellsEveryListenerInOrder) {
  RecordingListener first(log_, "a");
  RecordingListener second(log_, "b");
  events_.add_listener(&first);
  events_.add_listener(&second);

  struct Case {
    const char* sound;  // null: silent
    std::function<void(fh::GameEvents&)> raise;
    std::string heard;  // what each listener notes, after its name
  };
  // How a pointer is printed depends on the standard library, so the expected text is made with
  // the same stream operator instead of being spelled out.
  std::ostringstream p;
  p << kPlant;
  const std::string plant = p.str();
  auto pointer = [](const void* x) {
    std::ostringstream out;
    out << x;
    return out.str();
  };
  // Two rows share a sound: a withered plant is heard as vegetation_die, although listeners get
  // their own vegetation_withered call. The float arguments are exact in binary and print short,
  // which keeps the texts stable.
  const Case cases[] = {
      {nullptr, [](fh::GameEvents& e) { e.tick(0.25f); }, "tick(0.25)"},
      {"bug_hit", [](fh::GameEvents& e) { e.bug_hit(kBug, 1.5f); }, "bug_hit(" + pointer(kBug) + ",1.5)"},
      {"bug_die", [](fh::GameEvents& e) { e.bug_die(kBug); }, "bug_die(" + pointer(kBug) + ")"},
      {"product_appear", [](fh::GameEvents& e) { e.product_appear(kPlant, kProduct); },
       "product_appear(" + plant + "," + pointer(kProduct) + ")"},
      {"product_harvest", [](fh::GameEvents& e) { e.product_harvest(kPlant, kProduct); },
       "product_harvest(" + plant + "," + pointer(kProduct) + ")"},
      {nullptr, [](fh::GameEvents& e) { e.item_picked_up(kItem, kGame); },
       "item_picked_up(" + pointer(kItem) + "," + pointer(kGame) + ")"},
      {nullptr, [](fh::GameEvents& e) { e.vegetation_damaged(kPlant, 2.0f); },
       "vegetation_damaged(" + plant + ",2)"},
      {"vegetation_die", [](fh::GameEvents& e) { e.vegetation_die(kPlant); }, "vegetation_die(" + plant + ")"},
      {"vegetation_die", [](fh::GameEvents& e) { e.vegetation_withered(kPlant); },
       "vegetation_withered(" + plant + ")"},
      {"vegetation_hunger", [](fh::GameEvents& e) { e.vegetation_hunger(kPlant); },
       "vegetation_hunger(" + plant + ")"},
      {nullptr, [](fh::GameEvents& e) { e.hunger_timer_started(kPlant, false); },
       "hunger_timer_started(" + plant + ",0)"},
      {"day_end", [](fh::GameEvents& e) { e.day_end(); }, "day_end()"},
      {"no_room", [](fh::GameEvents& e) { e.no_room(kPlant, kProduct); },
       "no_room(" + plant + "," + pointer(kProduct) + ")"},
      {"no_water", [](fh::GameEvents& e) { e.no_water(kPlant); }, "no_water(" + plant + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heard);
    // Each case starts from an empty log, so the comparison below covers just what this one event
    // produced.
    log_.clear();
    c.raise(events_);
    Log expected;
    if (c.sound) expected.push_back(std::string("sound data/sounds/") + c.sound);
    expected.push_back("a:" + c.heard);
    expected.push_back("b:" + c.heard);
    // Comparing the whole log also catches extras: a sound for a silent event, a second call to a
    // listener, or a looping sound, whose entry would end in " looping".
    EXPECT_EQ(log_, expected);
  }
}

// Adding a, b and then a again must leave b, a: the second adding moves the listener to the end
// instead of listing it twice or keeping its first place.
TEST_F(GameEventsTest, AListenerIsHeldOnceAtItsLatestPlace) {
  RecordingListener first(log_, "a");
  RecordingListener second(log_, "b");
  RecordingListener stranger(log_, "c");
  events_.add_listener(&first);
  events_.add_listener(&second);
  events_.add_listener(&first);
  // Removing a listener that was never added must leave the list as it is.
  events_.remove_listener(&stranger);
  EXPECT_EQ(events_.listeners(), (std::list<fh::GameEventsListener*>{&second, &first}));

  events_.day_end();
  // The calls follow the list's new order, and a is told once although it was added twice.
  EXPECT_EQ(log_, (Log{"sound data/sounds/day_end", "b:day_end()", "a:day_end()"}));

  events_.remove_listener(&second);
  // The second removal finds nothing and must not disturb the remaining entry.
  events_.remove_listener(&second);
  EXPECT_EQ(events_.listeners(), (std::list<fh::GameEventsListener*>{&first}));
}

TEST_F(GameEventsTest, WithNoListenerTheSoundStillPlaysAsAOneShot) {
  events_.no_water(kPlant);
  // The exact text matters here: a looping request would have been logged with " looping" behind
  // the name.
  EXPECT_EQ(log_, (Log{"sound data/sounds/no_water"}));
}

TEST_F(GameEventsTest, TheBaseListenerIgnoresEveryEvent) {
  fh::GameEventsListener quiet;
  events_.add_listener(&quiet);
  events_.bug_hit(kBug, 1.0f);
  events_.hunger_timer_started(kPlant, true);
  events_.day_end();
  // Three events leave two entries, because the start of a hunger timer has no sound and the base
  // listener's handlers write nothing.
  EXPECT_EQ(log_, (Log{"sound data/sounds/bug_hit", "sound data/sounds/day_end"}));
}

}  // namespace
