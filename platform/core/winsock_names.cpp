/*
 * Converts IPv4 addresses between text and number and looks up host names. The two text
 * conversions work without WSAStartup, while gethostbyname requires it and turns the resolver's
 * outcome into the thread's last error. inet_ntoa and gethostbyname answer with pointers into
 * per-thread storage that the next call of the same function on that thread overwrites, so callers
 * must copy what they want to keep.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/winsock_posix.h"
#include "core/winsock_table.h"
#include "win32/winsock.h"

namespace platform {
namespace winsock {

namespace {

// One number of a dotted address: decimal, octal after a leading 0, hex after 0x.
bool parse_part_(const char*& p, unsigned long long* value) {
  int base = 10;
  // A lone 0 is octal with no further digits and gives 0. In the same way 010 gives 8, while 08
  // fails the digit check below because 8 is not under the base.
  if (*p == '0') {
    base = 8;
    ++p;
    if (*p == 'x' || *p == 'X') {
      base = 16;
      ++p;
      if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    }
  } else if (!(*p >= '1' && *p <= '9')) {
    return false;
  }
  unsigned long long v = 0;
  for (;; ++p) {
    int d;
    if (*p >= '0' && *p <= '9') d = *p - '0';
    else if (base == 16 && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
    else if (base == 16 && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
    else break;
    if (d >= base) return false;
    v = v * base + d;
    // Checking after each digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit arithmetic cannot overflow.
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = v;
  return true;
}

// Owns what the returned hostent points to; the entry itself holds only pointers into the other
// members.
struct HostStorage {
  hostent entry;
  std::string name;
  std::vector<ULONG> addresses;
  std::vector<char*> address_list;
  char* no_aliases[1] = {nullptr};
};

}  // namespace

// The classic forms: a.b.c.d, a.b.c (c fills 16 bits), a.b (b fills 24 bits) and a (32 bits),
// each number decimal, octal or hex. Trailing blanks end the text.
ULONG inet_addr(const char* cp) {
  if (!cp) return INADDR_NONE;
  unsigned long long parts[4];
  int n = 0;
  const char* p = cp;
  for (;;) {
    if (n == 4 || !parse_part_(p, &parts[n])) return INADDR_NONE;
    ++n;
    if (*p != '.') break;
    ++p;
  }
  if (*p != '\0' && *p != ' ' && *p != '\t') return INADDR_NONE;
  for (int i = 0; i + 1 < n; ++i)
    if (parts[i] > 0xFF) return INADDR_NONE;
  // The last number fills the bytes the others leave. For 10.1.258, n is 3 and the limit is
  // 0xFFFF; 10 goes to bit 24, 1 to bit 16, and 258 supplies the low bytes 1 and 2, giving
  // 10.1.1.2.
  unsigned long long last_max = 0xFFFFFFFFull >> (8 * (n - 1));
  if (parts[n - 1] > last_max) return INADDR_NONE;
  ULONG host = 0;
  for (int i = 0; i + 1 < n; ++i) host |= static_cast<ULONG>(parts[i]) << (24 - 8 * i);
  host |= static_cast<ULONG>(parts[n - 1]);
  return htonl(host);
}

char* inet_ntoa(in_addr in) {
  thread_local char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", in.S_un.S_un_b.s_b1, in.S_un.S_un_b.s_b2,
                in.S_un.S_un_b.s_b3, in.S_un.S_un_b.s_b4);
  return text;
}

hostent* gethostbyname(const char* name) {
  if (!sockets().started()) {
    WSASetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  if (!name) {
    WSASetLastError(WSAEFAULT);
    return nullptr;
  }
  thread_local HostStorage storage;
  std::vector<uint32_t> found;
  std::string canonical;
  switch (posix::resolve_ipv4(name, &found, &canonical)) {
    case posix::Lookup::kFound: break;
    case posix::Lookup::kNotFound: WSASetLastError(WSAHOST_NOT_FOUND); return nullptr;
    case posix::Lookup::kTryAgain: WSASetLastError(WSATRY_AGAIN); return nullptr;
    case posix::Lookup::kNoData: WSASetLastError(WSANO_DATA); return nullptr;
    case posix::Lookup::kFailed: WSASetLastError(WSANO_RECOVERY); return nullptr;
  }
  storage.name = canonical;
  storage.addresses.assign(found.begin(), found.end());
  storage.address_list.clear();
  // Pointers are taken only once addresses has its final size, because growing the vector would
  // move the elements. The null pushed afterwards ends the list for callers.
  for (ULONG& a : storage.addresses) storage.address_list.push_back(reinterpret_cast<char*>(&a));
  storage.address_list.push_back(nullptr);
  storage.entry.h_name = &storage.name[0];
  storage.entry.h_aliases = storage.no_aliases;
  storage.entry.h_addrtype = AF_INET;
  storage.entry.h_length = 4;
  storage.entry.h_addr_list = storage.address_list.data();
  return &storage.entry;
}

}  // namespace winsock
}  // namespace platform
