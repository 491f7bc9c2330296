#pragma once
// The host-name lookup of a display reached by TCP, within the probe's bound: the system's lookup
// has no limit of its own (a name server that never answers holds it for ever), so it runs on a
// thread of its own that the probe stops waiting for at the deadline.
#include <chrono>
#include <string>

struct addrinfo;

namespace platform::window {

// getaddrinfo's form; what it finds is freed with ::freeaddrinfo. A test puts in a lookup of its
// own; null puts the system's back.
using XHostLookup = int (*)(const char* host, const char* service, const addrinfo* hints, addrinfo** found);
void set_x_host_lookup(XHostLookup lookup);

// The addresses found, for ::freeaddrinfo; null when the lookup failed, or when the deadline came
// first (`late` set). A lookup past the deadline finishes on its own and frees what it finds.
addrinfo* x_host_lookup_within(const std::string& host, const std::string& service, const addrinfo& hints,
                               std::chrono::steady_clock::time_point deadline, bool& late);

}  // namespace platform::window
