// The queued requests of the screen stack and the per-frame step that carries them out.
#include "src/quern/loom/gui/screen_stack.h"

#include <algorithm>
#include <boost/weak_ptr.hpp>
#include <set>

#include "q/exception.h"
#include "q/log.h"
#include "q/scope_profiler.h"

namespace quern::screens {

namespace {

// A screen of a request that moves a screen onto the stack must exist.
void check_pushed(const boost::shared_ptr<Screen>& screen) {
  if (!screen) throw_logic_error(QUERN_THROW_SITE, "An empty screen pointer cannot be pushed");
}

}  // namespace

LogChannel& screen_system_log() {
  static LogChannel* channel = new LogChannel("ScreenSystem", 0, 0);
  return *channel;
}

struct ScreenSystem_Impl_ {
  explicit ScreenSystem_Impl_(ScreenSystem* owner) : owner(owner) {}
  ~ScreenSystem_Impl_() { screen_system_log().record() << "screens::~ScreenSystem_Impl_" << std::endl; }

  void run_queue();
  void carry_out(const ScreenRequest& request);
  void push(const boost::shared_ptr<Screen>& screen);
  void push_popup(const boost::shared_ptr<Screen>& screen);
  void pop(Screen* target);
  void pop_last();
  void pop_to(Screen* target);
  void refresh();
  void remove(const Screen* screen);
  // Empties the queue and the stack (in that order, or the stack first).
  void drop_all(bool stack_first);
  // Calls step on the top screen and, while the screen just passed is a popup, on the next
  // lower one. Each screen is held alive for its turn.
  template <class Step>
  void walk_down(Step step);

  ScreenSystem* owner;
  ScreenSystem::Stack stack;
  std::vector<ScreenRequest> queue;
  bool paused = false;
};

template <class Step>
void ScreenSystem_Impl_::walk_down(Step step) {
  // A hook may clear the stack under the walk.
  for (size_t i = stack.size(); i > 0 && i <= stack.size(); --i) {
    const boost::shared_ptr<Screen> screen = stack[i - 1];
    if (!screen) return;
    step(*screen);
    if (!screen->is_popup()) return;
  }
}

void ScreenSystem_Impl_::run_queue() {
  if (queue.empty() || !owner->can_apply_queue()) return;
  while (!queue.empty() && owner->can_apply_queue()) {
    // Requests queued by the hooks of this pass wait for the next one.
    std::vector<ScreenRequest> pass;
    pass.swap(queue);
    for (const ScreenRequest& request : pass) carry_out(request);
    refresh();
  }
  owner->on_queue_applied();
}

void ScreenSystem_Impl_::carry_out(const ScreenRequest& request) {
  switch (request.kind) {
    case ScreenRequest::kPush:
      push(request.screen_ref);
      break;
    case ScreenRequest::kPushPopup:
      push_popup(request.screen_ref);
      break;
    case ScreenRequest::kPop:
      pop(request.screen);
      break;
    case ScreenRequest::kPopTo:
      pop_to(request.screen);
      break;
    case ScreenRequest::kClear:
      while (!stack.empty()) {
        owner->on_pop_requested();
        pop(nullptr);
      }
      break;
    default:
      break;
  }
}

void ScreenSystem_Impl_::remove(const Screen* screen) {
  stack.erase(std::remove_if(stack.begin(), stack.end(),
                             [screen](const boost::shared_ptr<Screen>& s) { return s.get() == screen; }),
              stack.end());
}

void ScreenSystem_Impl_::push(const boost::shared_ptr<Screen>& screen) {
  // Hides the top and the popups above the first full screen, and that screen too.
  walk_down([](Screen& s) {
    s.deactivate_();
    s.set_hidden_();
  });
  remove(screen.get());
  stack.push_back(screen);
  screen->set_system_(owner);
  owner->on_screen_pushed(screen);
  screen->load();
}

void ScreenSystem_Impl_::push_popup(const boost::shared_ptr<Screen>& screen) {
  // The screen below stays shown.
  if (!stack.empty() && stack.back()) stack.back()->deactivate_();
  remove(screen.get());
  screen->set_system_(owner);
  screen->set_popup_();
  stack.push_back(screen);
  owner->on_screen_pushed_popup(screen);
  screen->load();
}

void ScreenSystem_Impl_::pop(Screen* target) {
  if (stack.empty()) return;
  if (target && target != stack.back().get()) return;
  pop_last();
  while (!stack.empty() && !stack.back()) pop_last();
}

// The screen below is shown and activated by the refresh after the pass.
void ScreenSystem_Impl_::pop_last() {
  const boost::shared_ptr<Screen> popped = stack.back();
  if (popped) {
    popped->deactivate_();
    popped->set_hidden_();
    popped->unload();
    popped->set_system_(nullptr);
  }
  owner->on_screen_popped();
  if (!stack.empty()) stack.pop_back();
}

void ScreenSystem_Impl_::pop_to(Screen* target) {
  const auto found = std::find_if(stack.begin(), stack.end(),
                                  [target](const boost::shared_ptr<Screen>& s) { return s.get() == target; });
  if (found == stack.end()) return;
  // The pops run in the next pass.
  const size_t above = static_cast<size_t>(stack.end() - found) - 1;
  for (size_t i = 0; i < above; ++i) owner->pop(nullptr);
}

void ScreenSystem_Impl_::refresh() {
  // A request queued by a hook of the refresh takes over: its own pass refreshes again.
  if (!queue.empty()) return;
  walk_down([](Screen& s) { s.start_(); });
  if (!queue.empty()) return;
  walk_down([](Screen& s) { s.set_visible_(true); });
  if (!queue.empty()) return;
  if (!stack.empty() && stack.back()) stack.back()->activate_();
}

// Screens the system held alone die here and still find it whole. A screen kept elsewhere as
// well (a cached menu) is detached, so it never reaches the system once that is gone.
void ScreenSystem_Impl_::drop_all(bool stack_first) {
  std::vector<boost::weak_ptr<Screen>> dropped;
  for (const boost::shared_ptr<Screen>& screen : stack)
    if (screen) dropped.emplace_back(screen);
  for (const ScreenRequest& request : queue)
    if (request.screen_ref) dropped.emplace_back(request.screen_ref);
  std::vector<ScreenRequest> old_queue;
  old_queue.swap(queue);
  ScreenSystem::Stack old_stack;
  old_stack.swap(stack);
  if (stack_first) old_stack.clear();
  old_queue.clear();
  old_stack.clear();
  for (const boost::weak_ptr<Screen>& weak : dropped) {
    const boost::shared_ptr<Screen> kept = weak.lock();
    if (kept && kept->screen_system() == owner) kept->set_system_(nullptr);
  }
}

ScreenSystem::ScreenSystem() : m(std::make_unique<ScreenSystem_Impl_>(this)) {}

ScreenSystem::~ScreenSystem() {
  m->drop_all(false);
  m.reset();
}

void ScreenSystem::push(const boost::shared_ptr<Screen>& screen) {
  check_pushed(screen);
  screen->set_system_(this);
  on_push_requested(screen);
  m->queue.push_back({ScreenRequest::kPush, screen.get(), screen});
}

void ScreenSystem::push_popup(const boost::shared_ptr<Screen>& screen) {
  check_pushed(screen);
  screen->set_system_(this);
  on_push_popup_requested(screen);
  m->queue.push_back({ScreenRequest::kPushPopup, screen.get(), screen});
}

void ScreenSystem::pop(Screen* screen) {
  on_pop_requested();
  m->queue.push_back({ScreenRequest::kPop, screen, nullptr});
}

void ScreenSystem::pop_top() { pop(nullptr); }

void ScreenSystem::queue_request_(const ScreenRequest& request) {
  if (request.kind == ScreenRequest::kPush || request.kind == ScreenRequest::kPushPopup)
    check_pushed(request.screen_ref);
  m->queue.push_back(request);
}

const boost::shared_ptr<Screen>& ScreenSystem::top() const {
  static const boost::shared_ptr<Screen> none;
  return m->stack.empty() ? none : m->stack.back();
}

const ScreenSystem::Stack& ScreenSystem::screens() const { return m->stack; }

bool ScreenSystem::is_empty() const { return m->stack.empty(); }

bool ScreenSystem::has_no_pending_requests() const { return !m || m->queue.empty(); }

bool ScreenSystem::will_change_main_screen() const {
  // Null stands for a popup the queue pushes.
  std::vector<const Screen*> copy;
  for (const boost::shared_ptr<Screen>& s : m->stack) copy.push_back(s.get());
  // Whether popping the last element takes a full screen away; a popup is removed.
  auto pop_hits_main = [&copy] {
    if (copy.back() && !copy.back()->is_popup()) return true;
    copy.pop_back();
    return false;
  };
  for (const ScreenRequest& request : m->queue) {
    switch (request.kind) {
      case ScreenRequest::kPush:
        return true;
      case ScreenRequest::kPushPopup:
        copy.push_back(nullptr);
        break;
      case ScreenRequest::kPop:
        if (!copy.empty() && pop_hits_main()) return true;
        break;
      case ScreenRequest::kClear:
        while (!copy.empty())
          if (pop_hits_main()) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

ScreenSystem::Stack ScreenSystem::predicted_stack() const {
  Stack copy = m->stack;
  for (const ScreenRequest& request : m->queue) {
    switch (request.kind) {
      case ScreenRequest::kPush:
      case ScreenRequest::kPushPopup:
        copy.push_back(request.screen_ref);
        break;
      case ScreenRequest::kPop:
        if (!copy.empty()) copy.pop_back();
        break;
      case ScreenRequest::kClear:
        copy.clear();
        break;
      default:
        break;
    }
  }
  return copy;
}

void ScreenSystem::calculate() {
  ScopeProfiler scope("screens::ScreenSystem::calculate()");
  if (!m->paused) {
    // No screen is calculated twice in one step, however many passes the requests take.
    std::set<const Screen*> calculated;
    do {
      m->run_queue();
      const Stack copy = m->stack;
      for (const boost::shared_ptr<Screen>& screen : copy) {
        if (screen && screen->is_shown() && calculated.insert(screen.get()).second) screen->on_calculate();
        // A request from a hook runs before the screens above get their turn.
        if (!m->queue.empty()) break;
      }
    } while (!m->queue.empty() && can_apply_queue());
  }
  on_calculated();
}

void ScreenSystem::pause() {
  m->paused = true;
  if (const boost::shared_ptr<Screen>& s = top()) s->deactivate_();
}

void ScreenSystem::resume() {
  m->paused = false;
  if (const boost::shared_ptr<Screen>& s = top()) s->activate_();
}

void ScreenSystem::clear() {
  m->drop_all(true);
  on_cleared();
}

}  // namespace quern::screens
