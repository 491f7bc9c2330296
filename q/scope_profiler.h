#pragma once
// A hierarchical scope profiler. Each thread grows its own tree of named scopes with entry
// counts and times on the engine clock; the profiler's own cost is measured and taken out of the
// times it reports. Scopes are told apart by the address of their name, so each call site passes
// one string literal.
#include <cstdint>
#include <vector>

#include "q/critical_section.h"

namespace quern {

class ScopeProfiler {
 public:
  struct Node {
    std::vector<Node*> children;  // in order of first entry
    const char* name = nullptr;
    int64_t time = 0;              // ticks inside the scope, children included
    int64_t subtree_overhead = 0;  // filled by a report
    int64_t own_overhead = 0;      // the profiler's ticks entering and leaving this scope
    int64_t start = 0;             // reading at the last entry; 0 while not running
    double percent = 0;            // filled by a report
    int count = 0;
    bool expanded = false;         // the report lists the children whatever their share
    Node* parent = nullptr;

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();
  };

  struct ThreadRoot {
    Node* current = nullptr;
    Node root;
  };

  // Callers pass (false, false). mark expands the scope and its ancestors in reports; at_root
  // hangs the scope under the thread's root wherever it runs.
  explicit ScopeProfiler(const char* name, bool mark = false, bool at_root = false);
  ~ScopeProfiler();
  ScopeProfiler(const ScopeProfiler&) = delete;
  ScopeProfiler& operator=(const ScopeProfiler&) = delete;

  // Writes every thread's tree to "profile.log", listing scopes whose share of their thread's
  // time reaches threshold percent.
  static void write_report(float threshold);
  static void reset_all();

  // Guards the list of thread records, the report and the reset.
  static CriticalSection& lock();

 private:
  static void update_running_(Node* node, int64_t now);
  static void fold_overhead_(Node* node);
  static void set_percent_(Node* node, int64_t total);
  static void reset_(Node* node);

  Node* node = nullptr;
  ThreadRoot* thread = nullptr;
  // The current node at entry, current again at exit.
  Node* previous = nullptr;
  // The node was already running on this thread when entered.
  bool reentered = false;
};

}  // namespace quern
