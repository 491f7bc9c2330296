#pragma once
// What GetVersionExA and GetSystemMetrics answer, settable by tests (to cover the 9x platform
// id or an older major version) and by the window layer (the real screen size).
#include <cstdint>
#include <string>

namespace platform {

struct OsVersion {
  uint32_t major = 6;
  uint32_t minor = 1;
  uint32_t build = 7601;
  uint32_t platform_id = 2;  // VER_PLATFORM_WIN32_NT
  std::string service_pack = "Service Pack 1";
  uint16_t service_pack_major = 1;
  uint16_t service_pack_minor = 0;
};

void set_os_version(const OsVersion& version);
OsVersion os_version();

// The system the program really runs on, for reports: kernel name, release and machine, then
// the distribution's name from os-release ("Linux 6.1.0-18-amd64 x86_64, Debian GNU/Linux 12
// (bookworm)"); "unknown" when nothing is known.
std::string system_description();
// The same from given parts: uname's three fields and the text of an os-release file.
std::string describe_system(const std::string& kernel, const std::string& release, const std::string& machine,
                            const std::string& os_release);

// Overrides one metric; reset_system_metrics returns to the headless defaults.
void set_system_metric(int index, int value);
void reset_system_metrics();

}  // namespace platform
