#pragma once
// The answers of a control's two event operations: whether it wants an input event, and whether
// it consumed one. One byte each; false until set.

namespace quern::loom {

class EventFilterResult {
 public:
  EventFilterResult() = default;
  EventFilterResult(const EventFilterResult&) = default;
  explicit EventFilterResult(const bool& accepted) : accepted_(accepted) {}
  EventFilterResult& operator=(const EventFilterResult&) = default;

  EventFilterResult& set_accepted(bool accepted) {
    accepted_ = accepted;
    return *this;
  }
  bool accepted() const { return accepted_; }

 private:
  bool accepted_ = false;
};

class EventHandleResult {
 public:
  EventHandleResult() = default;
  EventHandleResult(const EventHandleResult&) = default;
  explicit EventHandleResult(const bool& handled) : handled_(handled) {}
  EventHandleResult& operator=(const EventHandleResult&) = default;

  EventHandleResult& set_handled(bool handled) {
    handled_ = handled;
    return *this;
  }
  bool handled() const { return handled_; }

 private:
  bool handled_ = false;
};

static_assert(sizeof(EventFilterResult) == 1 && sizeof(EventHandleResult) == 1, "one byte each");

}  // namespace quern::loom
