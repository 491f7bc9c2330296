// The screen stack: requests wait in the queue until calculate carries them out, and every
// state change reaches the screens' and the system's hooks in order. Screens and system write
// each hook into one trace.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "quern/loom/gui/recording_screen.h"
#include "q/scope_profiler.h"
#include "quern/profile_tree.h"
#include "quern/quern_test_support.h"
#include "src/quern/loom/gui/screen_stack.h"

namespace {

using quern::screens::Screen;
using quern::screens::ScreenRequest;
using quern::screens::ScreenSystem;
using Trace = std::vector<std::string>;
using screens_test::RecordingScreen;

// The cast gives null both for a null pointer and for a screen of another class, so either one
// prints as "-" and the hooks can pass on whatever they hold.
std::string name_of(const Screen* screen) {
  const auto* recording = dynamic_cast<const RecordingScreen*>(screen);
  return recording ? recording->name() : "-";
}

// Lists the stack from the bottom to the top with single spaces; an empty stack gives an empty
// string.
std::string names(const ScreenSystem::Stack& stack) {
  std::string out;
  for (const auto& screen : stack) out += (out.empty() ? "" : " ") + name_of(screen.get());
  return out;
}

// Turns each protected hook of the system into a trace line. It also makes queue_request_ public,
// so the tests can queue kPopTo and kClear requests directly.
class RecordingSystem : public ScreenSystem {
 public:
  explicit RecordingSystem(Trace* trace) : trace_(trace) {}

  using ScreenSystem::queue_request_;
  bool applies = true;  // the answer of can_apply_queue

 protected:
  void on_push_requested(const boost::shared_ptr<Screen>& s) override { log_("push requested " + name_of(s.get())); }
  void on_push_popup_requested(const boost::shared_ptr<Screen>& s) override {
    log_("popup requested " + name_of(s.get()));
  }
  void on_pop_requested() override { log_("pop requested"); }
  void on_queue_applied() override { log_("queue applied"); }
  void on_screen_pushed(const boost::shared_ptr<Screen>& s) override { log_("pushed " + name_of(s.get())); }
  void on_screen_pushed_popup(const boost::shared_ptr<Screen>& s) override {
    log_("pushed popup " + name_of(s.get()));
  }
  // Asks for the top, so the name in the trace proves that this hook runs while the popped screen
  // is still on the stack.
  void on_screen_popped() override { log_("popped " + name_of(top().get())); }
  void on_calculated() override { log_("calculated"); }
  // While this answers false, calculate leaves the queue as it is.
  bool can_apply_queue() override { return applies; }
  void on_cleared() override { log_("cleared"); }

 private:
  void log_(const std::string& line) { trace_->push_back("system " + line); }

  Trace* trace_;
};

class ScreenStackTest : public ::testing::Test {
 protected:
  // The test and the system share the screen, so it is deleted, and writes its "deleted" line,
  // only when both have let go.
  boost::shared_ptr<RecordingScreen> screen(const std::string& name) {
    return boost::make_shared<RecordingScreen>(name, &trace);
  }
  // The trace written since the last look.
  Trace take() {
    Trace out;
    out.swap(trace);
    return out;
  }
  // Returns what was written since the last take, so lines from requests made before the step
  // stand in front of those from the step itself.
  Trace step() {
    system.calculate();
    return take();
  }

  Trace trace;  // outlives the system and the screens that write to it
  RecordingSystem system{&trace};
};

TEST_F(ScreenStackTest, APushFromOnCalculateRunsInTheSameStep) {
  const auto a = screen("A");
  const auto b = screen("B");
  system.push(a);
  // Queued: the screen belongs to the system, the stack has not changed.
  EXPECT_EQ(a->screen_system(), &system);
  EXPECT_TRUE(system.is_empty());
  EXPECT_FALSE(system.has_no_pending_requests());
  EXPECT_FALSE(a->is_top());
  // A screen is on the stack before it loads, and is loaded, started, shown and activated before
  // its first calculate.
  EXPECT_EQ(step(), (Trace{"system push requested A", "system pushed A", "A load", "A start", "A show", "A activated",
                           "system queue applied", "A calculate", "system calculated"}));

  a->then["calculate"] = [&] { system.push(b); };
  // The push made inside A's calculate is carried out before the step ends: A is hidden, and B
  // gets its calculate in this same step. A is not called a second time.
  EXPECT_EQ(step(), (Trace{"A calculate", "system push requested B", "A deactivated", "A hide", "system pushed B",
                           "B load", "B start", "B show", "B activated", "system queue applied", "B calculate",
                           "system calculated"}));
  EXPECT_EQ(names(system.screens()), "A B");
  EXPECT_TRUE(b->is_top());
  EXPECT_TRUE(system.has_no_pending_requests());
}

TEST_F(ScreenStackTest, TheWholeStepRunsInsideItsProfilerScope) {
  const auto a = screen("A");
  // A scope opened inside a hook shows where the profiler stands while the screens run: it must be
  // nested in the scope of calculate.
  a->then["calculate"] = [] { quern::ScopeProfiler hook("screen hook"); };
  system.push(a);
  {
    // The block closes this scope before the profile is looked at.
    quern::ScopeProfiler outer("screen test step");
    system.calculate();
  }
  EXPECT_TRUE(quern_test::profiled_under("screen test step", "screens::ScreenSystem::calculate()"));
  EXPECT_TRUE(quern_test::profiled_under("screens::ScreenSystem::calculate()", "screen hook"));
}

TEST_F(ScreenStackTest, OfTwoPushesInOneFrameTheFirstIsNeitherStartedNorShown) {
  const auto a = screen("A");
  const auto b = screen("B");
  system.push(a);
  system.push(b);
  // Both pushes are carried out before anyone is started, so A is loaded and then covered at once.
  // Start and show come only to the screen left on top when the queue is empty.
  EXPECT_EQ(step(), (Trace{"system push requested A", "system push requested B", "system pushed A", "A load",
                           "system pushed B", "B load", "B start", "B show", "B activated", "system queue applied",
                           "B calculate", "system calculated"}));
  EXPECT_FALSE(a->is_shown());
  EXPECT_FALSE(a->is_activated());

  // Uncovered, A starts only now.
  b->pop();
  EXPECT_EQ(step(), (Trace{"system pop requested", "B deactivated", "B hide", "B unload", "system popped B", "A start",
                           "A show", "A activated", "system queue applied", "A calculate", "system calculated"}));
  EXPECT_FALSE(b->is_attached());
}

TEST_F(ScreenStackTest, APopupLeavesTheScreenBelowShownAndItsPopActivatesItAgain) {
  const auto a = screen("A");
  const auto p = screen("P");
  system.push(a);
  step();
  system.push_popup(p);
  // A popup takes only the activation from the screen below. Both stay shown, and so both get
  // calculate, from the bottom up.
  EXPECT_EQ(step(), (Trace{"system popup requested P", "A deactivated", "system pushed popup P", "P load", "P start",
                           "P show", "P activated", "system queue applied", "A calculate", "P calculate",
                           "system calculated"}));
  EXPECT_TRUE(a->is_shown());
  EXPECT_FALSE(a->is_activated());

  p->pop();
  // A was never hidden, so it is activated again without another show.
  EXPECT_EQ(step(), (Trace{"system pop requested", "P deactivated", "P hide", "P unload", "system popped P",
                           "A activated", "system queue applied", "A calculate", "system calculated"}));
  // Being a popup belongs to the screen and is still set after it has left the stack.
  EXPECT_TRUE(p->is_popup());
}

TEST_F(ScreenStackTest, AFullPushHidesThroughThePopupsAndItsPopShowsThemAgain) {
  const auto a = screen("A");
  const auto p = screen("P");
  const auto c = screen("C");
  system.push(a);
  system.push_popup(p);
  step();
  system.push(c);
  // The full screen C hides each shown screen from the top down, first P and then A, while only P,
  // the former top, had an activation to lose.
  EXPECT_EQ(step(), (Trace{"system push requested C", "P deactivated", "P hide", "A hide", "system pushed C",
                           "C load", "C start", "C show", "C activated", "system queue applied", "C calculate",
                           "system calculated"}));

  system.pop_top();
  // Showing again also runs from the top down and reaches through the popup to the full screen A.
  // Only the top P is activated, and calculate then goes from the bottom up.
  EXPECT_EQ(step(), (Trace{"system pop requested", "C deactivated", "C hide", "C unload", "system popped C", "P show",
                           "A show", "P activated", "system queue applied", "A calculate", "P calculate",
                           "system calculated"}));
}

TEST_F(ScreenStackTest, PushingALowerScreenAgainMovesItUpAndLoadsItAgain) {
  const auto a = screen("A");
  const auto b = screen("B");
  system.push(a);
  step();
  system.push(b);
  step();
  system.push(a);
  // A is moved, not doubled, so the stack becomes B A. It loads a second time with no unload
  // before it, but does not start again, since it was started on its first showing.
  EXPECT_EQ(step(), (Trace{"system push requested A", "B deactivated", "B hide", "system pushed A", "A load", "A show",
                           "A activated", "system queue applied", "A calculate", "system calculated"}));
  EXPECT_EQ(names(system.screens()), "B A");
}

TEST_F(ScreenStackTest, OnlyTheTopIsPoppedAndPoppingTheLastLeavesNoTop) {
  const auto a = screen("A");
  const auto b = screen("B");
  system.push(a);
  system.push(b);
  step();

  // Both requests name A while B is on top. They are accepted and logged, and dropped only when
  // the queue is carried out.
  system.pop(a.get());
  a->pop();
  EXPECT_EQ(step(), (Trace{"system pop requested", "system pop requested", "system queue applied", "B calculate",
                           "system calculated"}));
  EXPECT_EQ(names(system.screens()), "A B");

  b->pop();
  // The target is judged when its request is carried out, not when it is made: by then B has gone
  // and A is the top. A was never shown, so it gets an unload but no hide.
  a->pop();
  EXPECT_EQ(step(), (Trace{"system pop requested", "system pop requested", "B deactivated", "B hide", "B unload",
                           "system popped B", "A unload", "system popped A", "system queue applied",
                           "system calculated"}));
  EXPECT_TRUE(system.is_empty());
  EXPECT_EQ(system.top(), nullptr);
  EXPECT_FALSE(a->is_top());
  EXPECT_EQ(a->screen_system(), nullptr);

  // Off the stack the screen has no system to ask; a pop of an empty stack does nothing.
  a->pop();
  // This screen was never pushed, and its only owner is the temporary, so it is deleted at the end
  // of this line; that is the "N deleted" heading the next trace.
  screen("N")->pop();
  EXPECT_TRUE(system.has_no_pending_requests());
  // The request itself is still logged on an empty stack, but no screen is popped.
  system.pop_top();
  EXPECT_EQ(step(), (Trace{"N deleted", "system pop requested", "system queue applied", "system calculated"}));
}

TEST_F(ScreenStackTest, WhilePausedOnlyOnCalculatedRunsAndRequestsWait) {
  const auto a = screen("A");
  const auto b = screen("B");
  system.push(a);
  step();
  system.pause();
  system.push(b);
  // The deactivation comes from pause itself, before the step. The push is accepted but not
  // carried out, and A gets no calculate.
  EXPECT_EQ(step(), (Trace{"A deactivated", "system push requested B", "system calculated"}));
  EXPECT_FALSE(system.has_no_pending_requests());
  EXPECT_EQ(names(system.screens()), "A");

  system.resume();
  // Resume activates A at once, although the waiting push takes the activation away again in the
  // very next step.
  EXPECT_EQ(step(), (Trace{"A activated", "A deactivated", "A hide", "system pushed B", "B load", "B start", "B show",
                           "B activated", "system queue applied", "B calculate", "system calculated"}));
  system.pause();
  system.resume();
  // No step runs between the two calls, which shows that both hooks are called directly and not
  // through the queue.
  EXPECT_EQ(take(), (Trace{"B deactivated", "B activated"}));
}

TEST_F(ScreenStackTest, ClearDropsStackAndQueueWithoutScreenHooks) {
  // The test keeps no pointer of its own, so the "deleted" lines below tell exactly when the
  // system lets go of each screen.
  system.push(screen("A"));
  step();
  system.push(screen("B"));
  // Drops the stack first and the queue second, so A is deleted before B. A gets no deactivated,
  // hide or unload, unlike a screen popped through the queue.
  system.clear();
  // The stack and the queue were the screens' last owners.
  EXPECT_EQ(take(), (Trace{"system push requested B", "A deleted", "B deleted", "system cleared"}));
  EXPECT_TRUE(system.is_empty());
  EXPECT_TRUE(system.has_no_pending_requests());
  EXPECT_EQ(step(), (Trace{"system calculated"}));
}

TEST_F(ScreenStackTest, PopToAndClearRequestsPopScreenByScreen) {
  const auto a = screen("A");
  const auto b = screen("B");
  const auto c = screen("C");
  const auto p = screen("P");
  system.push(a);
  system.push(b);
  system.push(c);
  step();

  // The pops are queued as requests of their own and run in the next pass.
  system.queue_request_({ScreenRequest::kPopTo, a.get(), nullptr});
  // Two screens lie above A, so two pop requests are queued before the first pop runs. B was
  // covered from the start and never shown, so it only unloads, and A starts now for the first
  // time.
  EXPECT_EQ(step(), (Trace{"system pop requested", "system pop requested", "C deactivated", "C hide", "C unload",
                           "system popped C", "B unload", "system popped B", "A start", "A show", "A activated",
                           "system queue applied", "A calculate", "system calculated"}));
  // C has left the stack, so there is nothing to pop down to: no pop is queued and A stays.
  system.queue_request_({ScreenRequest::kPopTo, c.get(), nullptr});
  EXPECT_EQ(step(), (Trace{"system queue applied", "A calculate", "system calculated"}));

  system.push_popup(p);
  step();
  // Unlike the pop to a screen, a clear asks for its pops one by one, each after the last is done.
  // A is hidden without being activated in between, since the clear is not finished when P goes.
  system.queue_request_({ScreenRequest::kClear, nullptr, nullptr});
  EXPECT_EQ(step(), (Trace{"system pop requested", "P deactivated", "P hide", "P unload", "system popped P",
                           "system pop requested", "A hide", "A unload", "system popped A", "system queue applied",
                           "system calculated"}));
  EXPECT_TRUE(system.is_empty());
}

TEST_F(ScreenStackTest, HeldBackRequestsWaitAndTheScreensAboveGetNoCalculate) {
  const auto a = screen("A");
  const auto b = screen("B");
  const auto c = screen("C");
  const auto x = screen("X");
  system.push(a);
  system.push_popup(b);
  system.push_popup(c);
  // With two popups over A all three screens are shown, so all of them would normally get
  // calculate.
  step();

  system.applies = false;
  b->then["calculate"] = [&] { system.push(x); };
  // The request made by B stops the walk up the stack, so C gets no calculate. With applying held
  // back, the request stays pending after the step.
  EXPECT_EQ(step(), (Trace{"A calculate", "B calculate", "system push requested X", "system calculated"}));
  // Keeps B from queueing X again, so the next step starts with just the one pending request.
  b->then.clear();
  // Still held back: the pending request stops the walk after the first screen.
  EXPECT_EQ(step(), (Trace{"A calculate", "system calculated"}));
  EXPECT_EQ(names(system.screens()), "A B C");

  system.applies = true;
  // The one waiting push now runs and covers the whole stack, hiding C, B and A in that order;
  // only X is left to get calculate.
  EXPECT_EQ(step(), (Trace{"C deactivated", "C hide", "B hide", "A hide", "system pushed X", "X load", "X start",
                           "X show", "X activated", "system queue applied", "X calculate", "system calculated"}));
}

// The main screen is the topmost full one: a popup over A does not change it, popping A does, and
// clearing a stack of popups alone does not. A pop_to request leaves the prediction as it is, so
// "A P" stays "A P".
TEST_F(ScreenStackTest, QueueSimulationsChangeNothing) {
  struct Case {
    const char* stack;  // "A" full screens, "P" a popup
    std::vector<std::string> queue;
    bool changes_main;
    const char* predicted;
  } cases[] = {
      {"", {}, false, ""},
      {"A", {}, false, "A"},
      {"A", {"push X"}, true, "A X"},
      {"A", {"popup X"}, false, "A X"},
      {"A", {"popup X", "pop"}, false, "A"},
      {"A", {"popup X", "pop", "pop"}, true, ""},
      {"A", {"pop"}, true, ""},
      {"A P", {"pop"}, false, "A"},
      {"A P", {"pop A"}, false, "A"},  // judged without the target
      {"A P", {"pop", "pop"}, true, ""},
      {"A P", {"clear"}, true, ""},
      {"A P", {"popup X", "clear"}, true, ""},
      {"A P", {"clear", "push X"}, true, "X"},
      {"P", {"clear"}, false, ""},
      {"", {"pop", "clear"}, false, ""},
      {"", {"popup X", "clear", "popup X"}, false, "X"},
      {"A P", {"pop_to A"}, false, "A P"},
      {"A", {"pop_to A", "push X"}, true, "A X"},
  };
  for (const Case& c : cases) {
    std::ostringstream label;
    label << "[" << c.stack << "]";
    for (const std::string& request : c.queue) label << " " << request;
    SCOPED_TRACE(label.str());

    // Declared before the system, because the system's screens still write their "deleted" lines
    // here when it is destroyed at the end of the round.
    Trace log;
    RecordingSystem sys(&log);
    std::map<std::string, boost::shared_ptr<RecordingScreen>> by_name;
    for (const char* name : {"A", "P", "X"}) by_name[name] = boost::make_shared<RecordingScreen>(name, &log);
    // Each letter pushes its screen, and the spaces match neither test and are passed over.
    for (const char* s = c.stack; *s; ++s) {
      if (*s == 'A') sys.push(by_name["A"]);
      if (*s == 'P') sys.push_popup(by_name["P"]);
    }
    // Carries out the pushes, so that the requests below are the only ones pending when the
    // prediction is asked for.
    sys.calculate();
    for (const std::string& request : c.queue) {
      // Takes the word after the space. For a request without one, find gives npos, and npos + 1
      // wraps to 0, so the target is the whole text, which those branches do not use.
      const std::string target = request.substr(request.find(' ') + 1);
      // The space is part of each prefix: "pop " must not match "popup X" or "pop_to A".
      if (request.rfind("push ", 0) == 0) sys.push(by_name[target]);
      else if (request.rfind("popup ", 0) == 0) sys.push_popup(by_name[target]);
      else if (request == "pop") sys.pop_top();
      else if (request.rfind("pop ", 0) == 0) sys.pop(by_name[target].get());
      else if (request == "clear") sys.queue_request_({ScreenRequest::kClear, nullptr, nullptr});
      else sys.queue_request_({ScreenRequest::kPopTo, by_name[target].get(), nullptr});
    }
    // Drops the lines of the setup, so an empty log below proves that asking for a prediction
    // called no hook.
    log.clear();
    EXPECT_EQ(sys.will_change_main_screen(), c.changes_main);
    EXPECT_EQ(names(sys.predicted_stack()), c.predicted);
    // The real stack must still be the one the case began with, since the prediction works out its
    // answer without carrying out the queue.
    EXPECT_EQ(names(sys.screens()), c.stack);
    EXPECT_EQ(log, Trace{});
    by_name.clear();
    log.clear();
  }
}

TEST_F(ScreenStackTest, AnEmptyScreenPointerIsRefused) {
  // The refusal comes at the call, before the hook for the request and before anything is queued,
  // so the system is left unchanged.
  EXPECT_THROW(system.push(nullptr), std::logic_error);
  EXPECT_THROW(system.push_popup(nullptr), std::logic_error);
  EXPECT_THROW(system.queue_request_({ScreenRequest::kPush, nullptr, nullptr}), std::logic_error);
  EXPECT_TRUE(system.has_no_pending_requests());
  EXPECT_EQ(take(), Trace{});
}

// The pass had emptied the queue before it ran, so what the throw skipped is gone.
TEST_F(ScreenStackTest, AnExceptionFromAHookReachesTheCallerAndLosesTheRestOfThePass) {
  const auto a = screen("A");
  const auto b = screen("B");
  a->then["load"] = [] { throw std::runtime_error("load failed"); };
  system.push(a);
  system.push(b);
  EXPECT_THROW(system.calculate(), std::runtime_error);
  EXPECT_EQ(take(), (Trace{"system push requested A", "system push requested B", "system pushed A", "A load"}));
  EXPECT_TRUE(system.has_no_pending_requests());
  // A was put on the stack before its load ran, so it stays there after the throw, while B's push
  // is lost with the rest of the pass.
  EXPECT_EQ(names(system.screens()), "A");
  // A stays on the stack but was never shown, so it gets no calculate and the step is otherwise
  // empty.
  EXPECT_EQ(step(), (Trace{"system calculated"}));
}

TEST_F(ScreenStackTest, DestructionDropsQueueThenStackAndLogsOnce) {
  // Held by pointer, so the test decides when the system is destroyed and can catch the log
  // written in that moment.
  auto doomed = std::make_unique<RecordingSystem>(&trace);
  doomed->push(screen("A"));
  doomed->calculate();
  doomed->push(screen("B"));
  take();
  const std::string log_text = quern_test::main_log_text_of([&] { doomed.reset(); });
  // The queued B goes before A on the stack, the opposite of clear's order, and no hook of the
  // system or unload of a screen is called.
  EXPECT_EQ(take(), (Trace{"B deleted", "A deleted"}));
  EXPECT_EQ(log_text, "[ScreenSystem] screens::~ScreenSystem_Impl_\n");
}

// A screen the game keeps elsewhere (a cached menu) outlives what the system dropped: it is no
// longer attached, and its pop reaches nothing. A screen another system took over keeps that one.
TEST_F(ScreenStackTest, ScreensThatOutliveTheirSystemAreDetached) {
  // Both ways of dropping screens must detach them; in the clear round the system is destroyed
  // afterwards as well, by then with nothing left to drop.
  for (const bool by_clear : {false, true}) {
    SCOPED_TRACE(by_clear ? "clear" : "destructor");
    auto doomed = std::make_unique<RecordingSystem>(&trace);
    const auto bottom = screen("A");
    const auto popup = screen("P");
    const auto queued = screen("Q");
    const auto moved = screen("M");
    doomed->push(bottom);
    doomed->push_popup(popup);
    doomed->calculate();
    doomed->push(queued);
    doomed->push(moved);
    // The screen now waits in both queues but belongs to the system that took it last, so dropping
    // the first queue may detach only screens that still name that system as theirs.
    system.push(moved);
    ASSERT_TRUE(bottom->is_attached());
    ASSERT_TRUE(queued->is_attached());
    if (by_clear) {
      doomed->clear();
      EXPECT_TRUE(doomed->has_no_pending_requests());
    }
    doomed.reset();
    for (const auto& kept : {bottom, popup, queued}) {
      EXPECT_FALSE(kept->is_attached()) << kept->name();
      EXPECT_EQ(kept->screen_system(), nullptr);
      EXPECT_FALSE(kept->is_top());
      kept->pop();
    }
    EXPECT_EQ(moved->screen_system(), &system);
    take();
    // The push waiting in the second system survived the end of the first, and M goes through its
    // usual first showing.
    EXPECT_EQ(step(), (Trace{"system pushed M", "M load", "M start", "M show", "M activated", "system queue applied",
                             "M calculate", "system calculated"}));
    // Empties the shared system, so the second round starts as the first did.
    system.clear();
    EXPECT_FALSE(moved->is_attached());
    take();
  }
}

}  // namespace
