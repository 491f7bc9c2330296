#pragma once
// The minidump format written by MiniDumpWriteDump. All numbers little-endian, no padding:
//
//   "FHDUMP1\0"                       8 bytes
//   u32 process id, u32 thread id, u32 dump type
//   u64 wall time (FILETIME ticks)
//   exception: u32 present (0 or 1); when 1:
//     u32 code, u32 flags, u64 address, u32 n, n x u64 parameters
//     u64 rax rbx rcx rdx rsi rdi rbp rsp rip, u32 eflags, u32 cs ss ds es fs gs
//   stack: u64 first address, u32 length, the bytes (from the stack pointer up, at most 256 KiB
//          of what can be read)
//   modules: u32 count; each u32 name length, name (UTF-8), u64 base, u32 build-id length,
//            build-id bytes
//   maps: u32 length, the text of /proc/self/maps
//
// Only the failing thread is recorded: other threads cannot be stopped safely here.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace debug {

constexpr char kDumpMagic[8] = {'F', 'H', 'D', 'U', 'M', 'P', '1', '\0'};
constexpr uint32_t kDumpStackLimit = 256 * 1024;

struct DumpModule {
  std::string name;
  uint64_t base = 0;
  std::string build_id;
};

struct Dump {
  uint32_t process_id = 0;
  uint32_t thread_id = 0;
  uint32_t type = 0;
  uint64_t time = 0;
  bool has_exception = false;
  uint32_t code = 0;
  uint32_t flags = 0;
  uint64_t address = 0;
  std::vector<uint64_t> parameters;
  uint64_t registers[9] = {};  // rax rbx rcx rdx rsi rdi rbp rsp rip
  uint32_t eflags = 0;
  uint32_t segments[6] = {};   // cs ss ds es fs gs
  uint64_t stack_address = 0;
  std::string stack;
  std::vector<DumpModule> modules;
  std::string maps;
};

// False when the bytes are not a whole dump of this format.
bool read_dump(const std::string& bytes, Dump* dump);

}  // namespace debug
}  // namespace platform
