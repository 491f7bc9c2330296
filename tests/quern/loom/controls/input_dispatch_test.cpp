// The input processor over the framework's widget manager and the dispatcher that delivers its
// events to controls: collection order, hidden and disabled subtrees, controls destroyed or
// throwing during delivery, pending screen requests, what each callback becomes, and edit mode.
#include "src/quern/loom/gui/input_processor.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "src/quern/loom/app_config_values.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "tests/quern/loom/controls/recording_control.h"
#include "tests/quern/loom/controls/dispatch_fixture.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "win32/input.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using editor_test::Point;

// The concrete class of an event, as a control tells it.
std::string kind(const ql::events::Event& e) {
  // Each entry pairs a test with the text for the log. The lambdas capture nothing, so they
  // convert to plain function pointers and the table can be static.
  struct Name {
    bool (*is)(const ql::events::Event&);
    const char* name;
  };
  // The entries are tried from the top and the first match wins, so a class derived from another
  // in the table would have to stand before it.
  static const Name names[] = {
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::SelectPressEvent*>(&e) != nullptr; }, "SelectPress"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::SelectReleaseEvent*>(&e) != nullptr; },
       "SelectRelease"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::MiddlePressEvent*>(&e) != nullptr; }, "MiddlePress"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::MiddleReleaseEvent*>(&e) != nullptr; },
       "MiddleRelease"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::ContextPressEvent*>(&e) != nullptr; },
       "ContextPress"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::ContextReleaseEvent*>(&e) != nullptr; },
       "ContextRelease"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::OpenEventA*>(&e) != nullptr; }, "Open"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::ContextOpenEvent*>(&e) != nullptr; }, "ContextOpen"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::WheelEvent*>(&e) != nullptr; }, "Wheel"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::PositionEvent*>(&e) != nullptr; }, "Position"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::KeyPressEvent*>(&e) != nullptr; }, "KeyPress"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::KeyReleaseEvent*>(&e) != nullptr; }, "KeyRelease"},
      {[](const ql::events::Event& e) { return dynamic_cast<const ql::CharEvent*>(&e) != nullptr; }, "Char"},
  };
  for (const Name& n : names) {
    if (n.is(e)) return n.name;
  }
  // An event outside the table gives a name that no expected log contains, so the comparison in
  // the test fails and shows it.
  return "?";
}

// The tests share one log, seen, which filters, handlers and the mouse tracking all append to.
// Comparing it whole therefore checks the order across controls as well as what each one got.
// Events are either built by hand and given to the dispatcher, which lets a test ask them for
// handled_by afterwards, or raised through the widget manager's callbacks.
class InputDispatchTest : public DispatchTest {
 protected:

  // The control writes "tag filter Kind" when asked and "tag Kind" when it gets an event, and
  // answers as told.
  void listen(ql::Control& c, const std::string& tag, bool accepts = true, bool handles = true) {
    // The tag is captured by value because the lambda outlives this call. The captured fixture
    // outlives the controls, which are locals of the test bodies.
    c.set_event_filter([this, tag, accepts](const ql::events::Event& e, ql::Control*) {
      seen.push_back(tag + " filter " + kind(e));
      return ql::EventFilterResult(accepts);
    });
    // Handling is separate from accepting: a control with accepts true and handles false still
    // logs the delivery but is not recorded in handled_by.
    c.set_event_handler([this, tag, handles](const ql::events::Event& e, ql::Control*) {
      seen.push_back(tag + " " + kind(e));
      return ql::EventHandleResult(handles);
    });
  }
  // Only the deliveries, without the filters' questions.
  Log delivered() const {
    Log out;
    for (const std::string& line : seen) {
      // The match includes the blanks around the word, so a tag must not contain it. Lines of the
      // tracking, such as "track_move 5,6", pass through and stay in the result.
      if (line.find(" filter ") == std::string::npos) out.push_back(line);
    }
    return out;
  }
  // The same state that the widget callbacks update, so events built by hand read the same cursor
  // and keys as those the processor makes.
  ql::Input& input() { return processor->input(); }

  Log hooks;  // the widget callbacks of the recording controls, not looked at here
};

TEST_F(InputDispatchTest, EveryAcceptingControlGetsTheEventChildrenAndTopMostFirst) {
  RecordingControl low(&hooks, "low"), high(&hooks, "high"), refuses(&hooks, "refuses"), hidden(&hooks, "hidden");
  RecordingControl child(&hooks, "child", &high);
  RecordingControl disabled(&hooks, "disabled", &high);
  RecordingControl under_disabled(&hooks, "under_disabled", &disabled);
  RecordingControl hidden_child(&hooks, "hidden_child", &hidden);
  // The widget added last lies on top, so from the top the order is hidden, high, refuses, low.
  for (RecordingControl* top : {&low, &refuses, &high, &hidden}) widgets().AddWidget(top->widget());
  listen(low, "low");
  listen(high, "high");
  listen(refuses, "refuses", false);
  // The child accepts the event but returns false from its handler, which leaves handled_by for
  // its parent to take.
  listen(child, "child", true, false);
  listen(disabled, "disabled");
  listen(under_disabled, "under_disabled");
  listen(hidden, "hidden");
  listen(hidden_child, "hidden_child");
  // Only the two parents are switched off. The controls under_disabled and hidden_child keep their
  // own state, so their absence from the log comes from the parent alone.
  disabled.disable();
  hidden.hide();

  const ql::SelectPressEvent press(input());
  owner->dispatcher.dispatch(press);
  // Every filter is asked before any handler runs; a refusing control gets nothing.
  EXPECT_EQ(seen, (Log{"child filter SelectPress", "high filter SelectPress", "refuses filter SelectPress",
                       "low filter SelectPress", "child SelectPress", "high SelectPress", "low SelectPress"}));
  // Both siblings handled it: the top-most one is recorded, not the child that only looked.
  EXPECT_EQ(press.handled_by(), &high);
  // Delivery leaves nothing behind: no current event, and no control still waiting for its turn.
  EXPECT_EQ(owner->dispatcher.current_event(), nullptr);
  EXPECT_EQ(owner->dispatcher.waiting_controls(), 0u);

  // A stale handler from an earlier delivery is cleared; nobody handling leaves it null.
  seen.clear();
  // Only the handlers are replaced; the filters from listen still accept. The event is the same
  // object and still holds &high from the first round, so the null below shows that each dispatch
  // starts by clearing it.
  high.set_event_handler([](const ql::events::Event&, ql::Control*) { return ql::EventHandleResult(false); });
  low.set_event_handler([](const ql::events::Event&, ql::Control*) { return ql::EventHandleResult(false); });
  owner->dispatcher.dispatch(press);
  EXPECT_EQ(press.handled_by(), nullptr);

  // Shown and enabled again, the whole subtrees take part.
  seen.clear();
  hidden.set_visible(true);
  disabled.set_enabled(true);
  listen(high, "high");
  listen(low, "low");
  owner->dispatcher.dispatch(press);
  // Children come before their parent and later siblings before earlier ones. Under high, disabled
  // was created after child, so its subtree goes first, and under_disabled precedes disabled
  // itself.
  EXPECT_EQ(delivered(), (Log{"hidden_child SelectPress", "hidden SelectPress", "under_disabled SelectPress",
                              "disabled SelectPress", "child SelectPress", "high SelectPress", "low SelectPress"}));
  // Of all that return true the first in delivery order is recorded, and that is now the child of
  // the top-most widget.
  EXPECT_EQ(press.handled_by(), &hidden_child);
}

TEST_F(InputDispatchTest, AControlDestroyedByAnEarlierHandlerIsSkippedAndOneShownByItWaitsForTheNextEvent) {
  RecordingControl last(&hooks, "last"), first(&hooks, "first"), late(&hooks, "late");
  // Held by pointer so that a handler can destroy it in the middle of a delivery.
  auto doomed = std::make_unique<RecordingControl>(&hooks, "doomed");
  // Hidden when the controls are collected, and added first, so it lies below all the others.
  late.hide();
  widgets().AddWidget(late.widget());
  listen(late, "late");
  widgets().AddWidget(last.widget());
  widgets().AddWidget(doomed->widget());
  widgets().AddWidget(first.widget());
  listen(last, "last");
  listen(*doomed, "doomed");
  first.set_event_handler([&](const ql::events::Event&, ql::Control*) {
    seen.push_back("first destroys");
    // By now doomed has accepted the event in its filter and is waiting for its turn. Its
    // destruction has to take it out of the waiting controls, or the dispatcher would go on to
    // call a dead object.
    doomed.reset();
    // The collection for this event is already over, so showing late now does not add it to the
    // running delivery.
    late.set_visible(true);
    // Returning false leaves handled_by open, so last is the one recorded below.
    return ql::EventHandleResult(false);
  });
  first.set_event_filter([](const ql::events::Event&, ql::Control*) { return ql::EventFilterResult(true); });

  const ql::KeyPressEvent key(input(), 13);
  owner->dispatcher.dispatch(key);
  EXPECT_EQ(delivered(), (Log{"first destroys", "last KeyPress"}));
  EXPECT_EQ(key.handled_by(), &last);
  seen.clear();
  // In this round the reset acts on an empty pointer and does nothing, while late is visible from
  // the start and is collected as the lowest control.
  owner->dispatcher.dispatch(key);
  EXPECT_EQ(delivered(), (Log{"first destroys", "last KeyPress", "late KeyPress"}));
}

TEST_F(InputDispatchTest, AThrowingHandlerLeavesTheDispatcherEmptyAndTheNextEventIsServed) {
  RecordingControl low(&hooks, "low"), high(&hooks, "high");
  widgets().AddWidget(low.widget());
  widgets().AddWidget(high.widget());
  listen(low, "low");
  listen(high, "high");
  // The return type has to be spelled out: a body that only throws would be deduced as void and
  // would not fit a handler that returns a result. The accepting filter set by listen stays in
  // place.
  high.set_event_handler([](const ql::events::Event&, ql::Control*) -> ql::EventHandleResult {
    throw std::runtime_error("broken handler");
  });
  // The exception passes through the dispatcher and the processor out of the widget callback. It
  // is thrown while low is still waiting, so the checks below cover a queue that was not empty.
  EXPECT_THROW(widgets().KeyDown(65), std::runtime_error);
  EXPECT_EQ(owner->dispatcher.current_event(), nullptr);
  EXPECT_EQ(owner->dispatcher.waiting_controls(), 0u);
  // The handler threw before writing anything, and low was dropped without getting the event.
  EXPECT_EQ(delivered(), Log{});

  seen.clear();
  listen(high, "high");
  // Each control appears once. Had low been left waiting from the failed delivery, it could have
  // been served a second time here.
  widgets().KeyUp(65);
  EXPECT_EQ(delivered(), (Log{"high KeyRelease", "low KeyRelease"}));
}

TEST_F(InputDispatchTest, ADispatchFromInsideAHandlerLeavesTheOuterDeliveryToGoOn) {
  RecordingControl low(&hooks, "low"), high(&hooks, "high");
  widgets().AddWidget(low.widget());
  widgets().AddWidget(high.widget());
  listen(low, "low");
  const ql::SelectPressEvent outer(input());
  // Kept only to compare addresses. The inner event is a local of the handler and is gone by the
  // time of the checks, so this pointer must not be dereferenced there.
  const ql::events::Event* during_inner = nullptr;
  high.set_event_filter([](const ql::events::Event&, ql::Control*) { return ql::EventFilterResult(true); });
  high.set_event_handler([&](const ql::events::Event& e, ql::Control* self) {
    seen.push_back("high " + kind(e));
    // Only the outer press starts another dispatch. The inner event comes back to this same
    // handler, and without the test the handler would call itself without end.
    if (&e == &outer) {
      // Input fed back while the press is delivered.
      const ql::KeyPressEvent inner(input(), 32);
      owner->dispatcher.dispatch(inner);
      EXPECT_EQ(inner.handled_by(), self);
      // The inner dispatch puts back what it found: the press is current again, and the one
      // control still waiting for it is low.
      EXPECT_EQ(owner->dispatcher.current_event(), &outer);
      EXPECT_EQ(owner->dispatcher.waiting_controls(), 1u);
    } else {
      during_inner = owner->dispatcher.current_event();
    }
    return ql::EventHandleResult(true);
  });

  owner->dispatcher.dispatch(outer);
  // The key runs through both controls while the press is halfway: high gets the press, then high
  // and low get the key, and only then does low get the press.
  EXPECT_EQ(delivered(), (Log{"high SelectPress", "high KeyPress", "low KeyPress", "low SelectPress"}));
  EXPECT_NE(during_inner, nullptr);
  EXPECT_NE(during_inner, &outer);
  EXPECT_EQ(outer.handled_by(), &high);
  EXPECT_EQ(owner->dispatcher.current_event(), nullptr);
}

TEST_F(InputDispatchTest, WhileAScreenRequestIsPendingNoControlSeesInputButTheInputFollows) {
  RecordingControl c(&hooks, "c");
  widgets().AddWidget(c.widget());
  listen(c, "c");
  // The push is only a request until calculate() runs, and that span in between is what the test
  // looks at.
  owner->screens.push(boost::make_shared<quern::screens::Screen>());
  ASSERT_FALSE(owner->screens.has_no_pending_requests());

  widgets().MouseMove(5, 6);
  widgets().MouseDown(5, 6, 1);
  widgets().KeyDown(65);
  const ql::SelectPressEvent press(input());
  // A mark set beforehand shows that the dispatcher turns back before it touches the event, since
  // a normal dispatch would have cleared or replaced it.
  press.set_handled_by(&c);
  owner->dispatcher.dispatch(press);
  EXPECT_EQ(press.handled_by(), &c);
  // The move still reaches the tracking, and the cursor and key state checked next are still
  // updated. Only delivery to controls stops, so the state is right when input resumes.
  EXPECT_EQ(delivered(), (Log{"track_move 5,6"}));
  EXPECT_EQ(*input().cursor_position(), (Point{5, 6}));
  EXPECT_TRUE(input().is_key_down(65));

  // Once the stack has changed, input arrives again.
  owner->screens.calculate();
  seen.clear();
  widgets().MouseUp(5, 6, 1);
  EXPECT_EQ(delivered(), (Log{"c SelectRelease"}));
}

TEST_F(InputDispatchTest, EachCallbackBecomesItsEvents) {
  RecordingControl c(&hooks, "c");
  widgets().AddWidget(c.widget());
  c.set_event_filter([](const ql::events::Event&, ql::Control*) { return ql::EventFilterResult(true); });
  c.set_event_handler([&](const ql::events::Event& e, ql::Control*) {
    std::string line = kind(e);
    if (auto* cursor = dynamic_cast<const ql::CursorEvent*>(&e)) {
      line += " at " + std::to_string(cursor->position()->x) + "," + std::to_string(cursor->position()->y);
    }
    if (auto* moved = dynamic_cast<const ql::PositionEvent*>(&e)) {
      line += " by " + std::to_string(moved->offset().x) + "," + std::to_string(moved->offset().y);
    }
    if (auto* wheel = dynamic_cast<const ql::WheelEvent*>(&e)) line += " " + std::to_string(wheel->delta());
    if (auto* key = dynamic_cast<const ql::KeyEvent*>(&e)) {
      // The key state is read from the input while the event is being delivered, so the line shows
      // whether the processor changes it before or after the dispatch.
      line += " " + std::to_string(key->key()) + (key->is_key_down(key->key()) ? " down" : " up");
    }
    if (auto* c = dynamic_cast<const ql::CharEvent*>(&e)) {
      // The character goes through unsigned char so that a byte above 127 is written as a positive
      // number even where char is signed.
      line += " " + std::to_string(static_cast<unsigned char>(c->character())) + " flag " + std::to_string(c->flag());
    }
    seen.push_back(line);
    return ql::EventHandleResult(true);
  });

  // Presses and releases read the cursor of the last move, not their own coordinates.
  widgets().MouseMove(10, 10);
  // The offset is the new point minus the last one: 7 - 10 = -3 and 15 - 10 = 5. The first move is
  // measured from the origin, where the input starts.
  widgets().MouseMove(7, 15);
  widgets().MouseDown(300, 200, 1);
  widgets().MouseUp(300, 200, 1);
  EXPECT_EQ(seen, (Log{"Position at 10,10 by 10,10", "track_move 10,10", "Position at 7,15 by -3,5", "track_move 7,15",
                       "SelectPress at 7,15", "SelectRelease at 7,15"}));

  // The click count selects both button and kind. The second click of a pair, 2 or -2, has no
  // release event, and -2 gives a press as well as an open. Counts outside the table's meaning,
  // such as 4 and 0, give nothing.
  struct Case {
    int clicks;
    Log down;
    Log up;
  } cases[] = {
      {2, {"Open at 7,15"}, {}},
      {3, {"MiddlePress at 7,15"}, {"MiddleRelease at 7,15"}},
      {-1, {"ContextPress at 7,15"}, {"ContextRelease at 7,15"}},
      {-2, {"ContextPress at 7,15", "ContextOpen at 7,15"}, {}},
      {4, {}, {}},
      {0, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.clicks);
    seen.clear();
    widgets().MouseDown(7, 15, k.clicks);
    EXPECT_EQ(seen, k.down);
    seen.clear();
    widgets().MouseUp(7, 15, k.clicks);
    EXPECT_EQ(seen, k.up);
  }

  // Key events see the key as it was before them: up on the first press, down on a repeat.
  seen.clear();
  // One wheel step counts as 120 units, so -2 steps arrive as -240.
  widgets().MouseWheel(-2);
  widgets().KeyDown(65);
  widgets().KeyDown(65);
  widgets().KeyUp(65);
  widgets().KeyChar(L'\x0441');
  EXPECT_EQ(seen, (Log{"Wheel at 7,15 -240", "KeyPress 65 up", "KeyPress 65 down", "KeyRelease 65 down",
                       "Char 65 flag 1"}));
  // The release was logged as "down" because the state changes after the dispatch; once the call
  // has returned, the key is up.
  EXPECT_FALSE(input().is_key_down(65));

  // Hover goes to the tooltip tracking and makes no event.
  seen.clear();
  widgets().MouseHover(3, 4);
  EXPECT_EQ(seen, (Log{"track_hover 3,4"}));
}

TEST_F(InputDispatchTest, InEditModeTheProcessorLeavesInputAloneButHoverStillReachesTheTracking) {
  RecordingControl c(&hooks, "c");
  widgets().AddWidget(c.widget());
  listen(c, "c");
  widgets().MouseMove(10, 10);
  seen.clear();
  editor.enter();
  ASSERT_TRUE(ql::is_visual_edit_mode());

  widgets().MouseMove(50, 60);
  widgets().MouseDown(50, 60, 1);
  widgets().MouseUp(50, 60, 1);
  widgets().MouseWheel(1);
  widgets().KeyDown(65);
  widgets().KeyUp(66);
  widgets().KeyChar(L'a');
  // The whole log is compared, not just delivered(), so this also shows that no filter was asked
  // and the move did not reach the tracking.
  EXPECT_EQ(seen, Log{});
  // The point from before edit mode is kept. It differs from the origin, so a reset would show up
  // as well.
  EXPECT_EQ(*input().cursor_position(), (Point{10, 10}));
  EXPECT_FALSE(input().is_key_down(65));

  widgets().MouseHover(50, 60);
  EXPECT_EQ(seen, (Log{"track_hover 50,60"}));
  editor.leave();
  widgets().MouseMove(50, 60);
  // The log was not cleared after the hover, hence its line comes first. The move after leaving is
  // served in full again.
  EXPECT_EQ(delivered(), (Log{"track_hover 50,60", "c Position", "track_move 50,60"}));
}

// The application's window procedure in front of the display: what the keyboard and mouse do
// arrives as window messages, which the application hands to the widget manager.
TEST_F(InputDispatchTest, DisplayInputReachesControlsAndALeaveAsksForTheNextHover) {
  using namespace platform::window;
  namespace sc = scancode;
  route_display_to_app();
  const auto pump = [&] { pump_display(); };
  RecordingControl c(&hooks, "c");
  widgets().AddWidget(c.widget());
  c.set_event_filter([](const ql::events::Event&, ql::Control*) { return ql::EventFilterResult(true); });
  c.set_event_handler([&](const ql::events::Event& e, ql::Control*) {
    auto* basic = dynamic_cast<const ql::BasicEvent*>(&e);
    std::string line = kind(e) + (basic->modifiers_down(ql::ModifierKeys(true)) ? " modified" : "");
    if (auto* key = dynamic_cast<const ql::KeyEvent*>(&e)) line += " " + std::to_string(key->key());
    if (auto* ch = dynamic_cast<const ql::CharEvent*>(&e)) line += std::string(" ") + ch->character();
    if (auto* cursor = dynamic_cast<const ql::CursorEvent*>(&e)) {
      line += " at " + std::to_string(cursor->position()->x) + "," + std::to_string(cursor->position()->y);
    }
    seen.push_back(line);
    return ql::EventHandleResult(true);
  });

  // The messages are queued first and handled in order by one pump. A key's state changes after
  // its event, so Shift's own press is logged without "modified", while its release, with the key
  // still down in the table, is logged with it.
  headless::push(us_key(main_window, true, sc::LShift));
  headless::push(us_key(main_window, true, sc::letter('q'), "Q"));
  headless::push(us_key(main_window, false, sc::letter('q')));
  headless::push(us_key(main_window, false, sc::LShift));
  headless::push(mouse_move(main_window, 30, 40));
  headless::push(mouse_button(main_window, kButtonRight, true, 30, 40));
  headless::push(mouse_button(main_window, kButtonRight, false, 30, 40));
  pump();
  // The application moves the cursor to every button message's point before the button.
  EXPECT_EQ(delivered(), (Log{"KeyPress 16", "KeyPress modified 81", "Char modified Q", "KeyRelease modified 81",
                              "KeyRelease modified 16", "Position at 30,40", "track_move 30,40", "Position at 30,40",
                              "track_move 30,40", "ContextPress at 30,40", "Position at 30,40", "track_move 30,40",
                              "ContextRelease at 30,40"}));

  // After the cursor left, the window asks again to hear when it rests.
  TRACKMOUSEEVENT cancel = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_CANCEL, main_window, 0};
  // Drops any hover request made by the earlier moves, so that the one found below can only come
  // from MouseLeave.
  ASSERT_TRUE(TrackMouseEvent(&cancel));
  widgets().MouseLeave();
  // With TME_QUERY the call fills the structure with the tracking now in force instead of starting
  // any.
  TRACKMOUSEEVENT query = {sizeof(TRACKMOUSEEVENT), TME_QUERY, main_window, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_TRUE(query.dwFlags & TME_HOVER);
  // The configured time; its default -1 asks for the system's hover time.
  const auto configured = static_cast<DWORD>(ql::config_mouse_hover_time.value());
  UINT system_hover = 0;
  SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &system_hover, 0);
  // As a DWORD, -1 equals HOVER_DEFAULT. The query reports the actual time rather than that
  // constant, so the default has to be compared with the system setting.
  EXPECT_EQ(query.dwHoverTime, configured == HOVER_DEFAULT ? system_hover : configured);
}

}  // namespace
}  // namespace control_test
