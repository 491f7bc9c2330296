#pragma once
// Shared between the log's own sources.

namespace quern {

// Marks the calling thread as writing a log buffer out; its records are dropped meanwhile.
struct WritingOut {
  WritingOut();
  ~WritingOut();
  WritingOut(const WritingOut&) = delete;
  WritingOut& operator=(const WritingOut&) = delete;
};
bool writing_out_();

}  // namespace quern
