/*
 * Counts Direct3D calls, answers chosen ones with injected results and keeps a bounded journal of
 * draws, in one process-wide state shared by the runtime and the tests. A runtime method asks
 * intercept first and returns the injected result at once when it says true; draw records arrive
 * through journal_add. The call counters are atomic and skip the mutex, while injections, journal
 * and settings change under it. The loss and smoke settings come from environment variables until
 * a test sets them.
 */
#include "platform/d3d9/hooks.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "platform/window/window_system.h"

namespace platform {
namespace d3d9 {
namespace {

constexpr size_t kMethods = static_cast<size_t>(Method::Count);
constexpr size_t kDefaultJournalLimit = 16u << 20;
// Decided on first use: tests run headless and read the journal; a real window has no reader.
constexpr size_t kJournalAuto = static_cast<size_t>(-1);

const char* const kNames[kMethods] = {
#define FH_D3D9_NAME(name) #name,
    FH_D3D9_METHODS(FH_D3D9_NAME)
#undef FH_D3D9_NAME
};

struct Hooks {
  std::array<std::atomic<uint64_t>, kMethods> calls{};
  std::mutex lock;  // guards the fields below
  std::array<int, kMethods> injected_count{};
  std::array<HRESULT, kMethods> injected_result{};
  // Lets intercept skip the mutex while no test has injected anything.
  std::atomic<bool> any_injection{false};
  std::deque<testing::d3d::DrawRecord> journal;
  size_t journal_bytes = 0;
  // Written under `lock`; read without it by every draw.
  std::atomic<size_t> journal_limit{kJournalAuto};
  uint64_t draws = 0;
  int lose_every = -1;  // -1: from the environment
  int smoke_frames = -1;
  std::string smoke_shot;
  bool smoke_set = false;
};

Hooks& hooks() {
  static Hooks* h = new Hooks;  // never destroyed: devices may present during static destruction
  return *h;
}

// An unset, empty or non-numeric variable reads as 0, which callers take as the feature being off.
int env_int(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : 0;
}

// Adding and dropping a record must use the same measure, or journal_bytes would drift away from
// what the journal holds.
size_t record_bytes(const testing::d3d::DrawRecord& r) {
  return sizeof r + r.vertices.size() + r.indices.size() * sizeof(uint32_t);
}

// Drops the oldest records until the journal fits its limit; the caller holds h.lock.
void trim_journal(Hooks& h) {
  // A single record larger than the limit is dropped too, so the journal may end up empty. While
  // the limit is still undecided it is the largest size_t, and nothing is dropped.
  while (h.journal_bytes > h.journal_limit.load() && !h.journal.empty()) {
    h.journal_bytes -= record_bytes(h.journal.front());
    h.journal.pop_front();
  }
}

// Resource methods are named as the tests spell them: "Texture.LockRect".
std::string public_name(size_t index) {
  std::string name = kNames[index];
  // Only the first underscore is replaced; names without one, such as Present, pass unchanged.
  const size_t bar = name.find('_');
  if (bar != std::string::npos) name[bar] = '.';
  return name;
}

}  // namespace

bool intercept(Method method, HRESULT* result) {
  Hooks& h = hooks();
  const size_t i = static_cast<size_t>(method);
  // Counted before the injection check, so calls that are made to fail still show up in the
  // counters.
  ++h.calls[i];
  // The flag stays true after the injected counts run out, and the check under the lock then
  // decides. On false, the caller's result is left untouched.
  if (!h.any_injection) return false;
  std::lock_guard<std::mutex> g(h.lock);
  if (h.injected_count[i] <= 0) return false;
  --h.injected_count[i];
  *result = h.injected_result[i];
  return true;
}

void count_call(Method method) { ++hooks().calls[static_cast<size_t>(method)]; }

int lose_every_presents() {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  // A test's 0 turns losses off even when the variable is set; only a negative value falls back to
  // the environment.
  return h.lose_every >= 0 ? h.lose_every : env_int("PLATFORM_D3D_LOSE_EVERY");
}

int smoke_frames() {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  return h.smoke_set ? h.smoke_frames : env_int("PLATFORM_SMOKE_FRAMES");
}

std::string smoke_shot() {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  if (h.smoke_set) return h.smoke_shot;
  const char* v = std::getenv("PLATFORM_SMOKE_SHOT");
  return v ? v : "";
}

bool journal_enabled() {
  Hooks& h = hooks();
  // Once the limit is decided, draws take this path and never touch the mutex.
  const size_t limit = h.journal_limit.load(std::memory_order_acquire);
  if (limit != kJournalAuto) return limit > 0;
  // The back-end is asked before the mutex is taken, so its code does not run while the hooks are
  // locked.
  const bool headless = platform::window::backend_name() == "headless";
  std::lock_guard<std::mutex> g(h.lock);
  // Checked again under the lock, because another thread or hooks_set_journal_limit may have
  // settled the limit meanwhile; that choice must not be overwritten.
  if (h.journal_limit.load() == kJournalAuto) h.journal_limit.store(headless ? kDefaultJournalLimit : 0);
  return h.journal_limit.load() > 0;
}

void journal_add(testing::d3d::DrawRecord&& record) {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  // Counts every record added, including those trimmed later, so it can exceed the journal's
  // length.
  ++h.draws;
  // The size has to be taken before the move below empties the record's vectors.
  h.journal_bytes += record_bytes(record);
  h.journal.push_back(std::move(record));
  trim_journal(h);
}

// ---- the test side ---------------------------------------------------------------------------

size_t method_index(const std::string& name) {
  // Compares the dotted spelling, so "Texture.LockRect" is found and "Texture_LockRect" throws.
  for (size_t i = 0; i < kMethods; ++i)
    if (public_name(i) == name) return i;
  throw std::invalid_argument("no Direct3D method is counted as " + name);
}

void hooks_reset() {
  Hooks& h = hooks();
  for (auto& c : h.calls) c = 0;
  std::lock_guard<std::mutex> g(h.lock);
  h.injected_count.fill(0);
  h.any_injection = false;
  h.journal.clear();
  h.journal_bytes = 0;
  // Back to undecided, so the next journal_enabled call picks the limit from the back-end again.
  h.journal_limit = kJournalAuto;
  h.draws = 0;
  h.lose_every = -1;
  h.smoke_set = false;
  h.smoke_frames = 0;
  h.smoke_shot.clear();
}

// The index is not range-checked; it should come from method_index.
uint64_t hooks_calls(size_t index) { return hooks().calls[index]; }

void hooks_reset_calls() {
  for (auto& c : hooks().calls) c = 0;
}

void hooks_inject(size_t index, HRESULT result, int count) {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  // Replaces whatever was pending for this method instead of adding to it. With a count of 2, the
  // next two calls get the result and the third runs normally.
  h.injected_count[index] = count;
  h.injected_result[index] = result;
  h.any_injection = true;
}

void hooks_clear_injections() {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  h.injected_count.fill(0);
  h.any_injection = false;
}

std::vector<testing::d3d::DrawRecord> hooks_journal() {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  return std::vector<testing::d3d::DrawRecord>(h.journal.begin(), h.journal.end());
}

void hooks_clear_journal() {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  h.journal.clear();
  h.journal_bytes = 0;
}

void hooks_set_journal_limit(size_t bytes) {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  // Any explicit limit ends the automatic choice. 0 disables the journal and drops everything
  // already recorded.
  h.journal_limit = bytes;
  trim_journal(h);
}

uint64_t hooks_draws() {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  return h.draws;
}

void hooks_lose_every(int presents) {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  h.lose_every = presents;
}

void hooks_set_smoke(int frames, const std::string& shot) {
  Hooks& h = hooks();
  std::lock_guard<std::mutex> g(h.lock);
  h.smoke_set = true;
  h.smoke_frames = frames;
  h.smoke_shot = shot;
}

}  // namespace d3d9
}  // namespace platform
