/*
 * Measures the time spent in named scopes and keeps it as one tree per thread. A ScopeProfiler
 * object finds or creates its node under the scope now running, starts it, and on destruction adds
 * the elapsed ticks and makes the previous scope current again. write_report brings running nodes
 * up to date, takes out the profiler's own overhead, works out percentages and prints each tree;
 * reset_all starts the figures afresh. Each thread reaches its tree through a thread-local slot,
 * and the shared list of trees is guarded by lock().
 */
#include "q/scope_profiler.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "platform/fs.h"
#include "q/clock.h"
#include "q/file.h"
#include "win32/threads.h"

namespace quern {

namespace {

struct ThreadList {
  // Held by pointer, so a record keeps its address when the vector grows; the thread-local slots
  // point at them.
  std::vector<std::unique_ptr<ScopeProfiler::ThreadRoot>> records;
};

// Never destroyed: a thread still running while the process ends (a loader thread when the
// process exits early) may still open a scope.
ThreadList& thread_list() {
  static ThreadList* list = new ThreadList;
  return *list;
}

// Allocated once, by whichever thread profiles first.
DWORD thread_slot() {
  static const DWORD slot = TlsAlloc();
  return slot;
}

// Names are compared by address, not by text: equal texts at different addresses get separate
// nodes. The pointer is kept, so the name must outlive the profiler, as a string literal does.
ScopeProfiler::Node* child_named(ScopeProfiler::Node* parent, const char* name) {
  for (ScopeProfiler::Node* c : parent->children)
    if (c->name == name) return c;
  auto* n = new ScopeProfiler::Node;
  n->name = name;
  parent->children.push_back(n);
  return n;
}

std::string format(const char* pattern, double a, double b, double c = 0) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
  return buffer;
}

double seconds_of(int64_t ticks) { return static_cast<double>(clock_ms(ticks)) / 1000.0; }

// A node below the threshold prints no line, and its subtree is dropped too unless the node is
// marked expanded.
void print(std::string& out, const std::string& indent, const char* name, const ScopeProfiler::Node& node,
           float threshold) {
  if (node.percent >= threshold) {
    out += indent;
    out += name;
    out += ": ";
    const double t = seconds_of(node.time);
    if (node.children.empty()) {
      out += format("%0.2f%%. time: %0.2f", node.percent, t);
    } else {
      double covered = 0;
      for (const ScopeProfiler::Node* c : node.children) covered += seconds_of(c->time);
      // The bracketed figure is the share covered by the children: 0.5 s and 1 s within 2 s give
      // 75.00.
      const double share = t != 0 ? covered / t * 100 : 0;
      out += format("%0.2f%%[%0.2f]. time: %0.2f", node.percent, share, t);
    }
    if (node.count > 0) {
      char buffer[96];
      // The average is in milliseconds: 2 s over 4 entries gives 500.00.
      std::snprintf(buffer, sizeof buffer, ". n: %d. average: %0.2f", node.count, t * 1000 / node.count);
      out += buffer;
    }
    out += "\n";
  } else if (!node.expanded) {
    return;
  }
  for (const ScopeProfiler::Node* c : node.children) print(out, indent + "  ", c->name, *c, threshold);
}

}  // namespace

ScopeProfiler::Node::~Node() {
  for (Node* c : children) delete c;
}

CriticalSection& ScopeProfiler::lock() {
  static CriticalSection* section = new CriticalSection;
  return *section;
}

ScopeProfiler::ScopeProfiler(const char* name, bool mark, bool at_root) {
  const int64_t t0 = clock_ticks();
  const DWORD slot = thread_slot();
  thread = static_cast<ThreadRoot*>(TlsGetValue(slot));
  if (!thread) {
    auto record = std::make_unique<ThreadRoot>();
    thread = record.get();
    {
      ScopedLock guard(lock());
      thread_list().records.push_back(std::move(record));
    }
    TlsSetValue(slot, thread);
  }
  // The first scope of a thread has no current node and goes under the root, as does one opened
  // with at_root.
  Node* container = (!thread->current || at_root) ? &thread->root : thread->current;
  node = child_named(container, name);
  previous = thread->current;
  // A scope under the root may be entered again while it runs (a property change made by an
  // updater): it keeps its parent and its running time, so the parent chain never loops.
  for (Node* n = previous; n && !reentered; n = n->parent) reentered = n == node;
  // With at_root the parent is still the scope that was running, so this chain follows the nesting
  // of calls and not the printed tree.
  if (!reentered) node->parent = previous;
  thread->current = node;
  // Marks the whole chain, so that print can descend to this node through parents below the
  // threshold.
  if (mark)
    for (Node* n = node; n; n = n->parent) n->expanded = true;
  ++node->count;
  node->own_overhead += clock_ticks() - t0;
  // Started last, so the bookkeeping above counts as overhead and not as the scope's own time.
  if (!reentered) node->start = clock_ticks();
}

ScopeProfiler::~ScopeProfiler() {
  if (!node) return;
  thread->current = previous;
  // The outer entry of the same node is still timing and will add the time itself.
  if (reentered) return;
  const int64_t t0 = clock_ticks();
  if (node->start > 0) {
    node->time += t0 - node->start;
    // Zero means not running; the report and the reset both rely on it.
    node->start = 0;
  }
  node->own_overhead += clock_ticks() - t0;
}

void ScopeProfiler::update_running_(Node* node, int64_t now) {
  const int64_t t0 = clock_ticks();
  if (node->start > 0) {
    node->time += now - node->start;
    // Moving the start to now keeps the destructor from adding the same stretch again.
    node->start = now;
  }
  for (Node* c : node->children)
    if (c->start > 0) update_running_(c, now);
  node->own_overhead += clock_ticks() - t0;
}

// Children are folded first because their subtree sums are part of this one. A node with time 100,
// own overhead 3 and a child's 2 ends at 95; the result never drops below 0.
void ScopeProfiler::fold_overhead_(Node* node) {
  int64_t sum = node->own_overhead;
  for (Node* c : node->children) {
    fold_overhead_(c);
    sum += c->subtree_overhead;
  }
  node->subtree_overhead = sum;
  node->time = node->time > sum ? node->time - sum : 0;
}

// The percentages refer to the thread's total, not to the parent node.
void ScopeProfiler::set_percent_(Node* node, int64_t total) {
  for (Node* c : node->children) {
    c->percent = total != 0 ? static_cast<double>(c->time) * 100 / static_cast<double>(total) : 0;
    set_percent_(c, total);
  }
}

void ScopeProfiler::write_report(float threshold) {
  ScopedLock guard(lock());
  // With the run's other logs, not beside the executable.
  FILE* file = platform::fs::fopen(output_path("profile.log").c_str(), "w");
  if (!file) return;
  for (auto& record : thread_list().records) {
    Node& root = record->root;
    for (Node* c : root.children)
      if (c->start > 0) update_running_(c, clock_ticks());
    // The root is never started, so its time is the sum of its children. It has to be taken before
    // fold_overhead_ reduces them, because that call reduces the root as well.
    root.time = 0;
    for (Node* c : root.children) root.time += c->time;
    fold_overhead_(&root);
    set_percent_(&root, root.time);
    root.percent = root.time != 0 ? 100 : 0;

    std::ostringstream lost;
    lost << "Time lost on profile: " << static_cast<double>(clock_ms(root.subtree_overhead)) / 1000 << "\n";
    std::string text = lost.str();
    print(text, "", "all", root, threshold);
    std::fwrite(text.data(), 1, text.size(), file);
  }
  std::fclose(file);
}

void ScopeProfiler::reset_(Node* node) {
  node->percent = 0;
  node->time = 0;
  node->subtree_overhead = 0;
  node->own_overhead = 0;
  node->count = 0;
  // A scope still running counts as one entry that begins now. Nodes are kept, since live
  // profilers point to them.
  if (node->start > 0) {
    node->count = 1;
    node->start = clock_ticks();
  }
  for (Node* c : node->children) reset_(c);
}

void ScopeProfiler::reset_all() {
  ScopedLock guard(lock());
  for (auto& record : thread_list().records) reset_(&record->root);
}

}  // namespace quern
