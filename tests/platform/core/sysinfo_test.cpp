/*
 * Checks what the system queries answer: Windows version, memory, processors, screen metrics and a
 * one-line description of the host. Some answers are fixed defaults that a test can override,
 * while others are compared with what sysconf and uname report on the machine running the tests.
 * Overrides outlast the call that sets them, so a test that sets one puts the default back before
 * it ends. Structures that carry a size field need it filled in before the call, and a size that
 * does not fit is an error.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

#include "platform/sysinfo.h"
#include "win32/errors.h"
#include "win32/sysinfo.h"

namespace {

TEST(SysInfo, VersionAnswersWindows7UnlessSetOtherwise) {
  OSVERSIONINFOEXA ex{};
  // The size tells the call that the extended structure lies behind the cast pointer, so that it
  // fills the service pack and product fields too.
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 6u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 7601u);
  EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_STREQ(ex.szCSDVersion, "Service Pack 1");
  EXPECT_EQ(ex.wServicePackMajor, 1);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

  platform::OsVersion nine_x;
  nine_x.major = 4;
  nine_x.minor = 10;
  nine_x.build = 2222;
  nine_x.platform_id = VER_PLATFORM_WIN32_WINDOWS;
  nine_x.service_pack = " A ";
  platform::set_os_version(nine_x);
  OSVERSIONINFOA plain;
  // Filled with junk so that a field the call fails to write shows up. The size is set afterwards,
  // as the fill overwrites it.
  std::memset(&plain, 0x55, sizeof plain);
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExA(&plain));
  EXPECT_EQ(plain.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
  EXPECT_EQ(plain.dwMajorVersion, 4u);
  EXPECT_STREQ(plain.szCSDVersion, " A ");
  platform::set_os_version(platform::OsVersion());

  // One byte more than the plain structure matches neither accepted form, so the call is refused.
  plain.dwOSVersionInfoSize = sizeof plain + 1;
  EXPECT_FALSE(GetVersionExA(&plain));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(SysInfo, MemoryComesFromTheSystem) {
  MEMORYSTATUSEX m{};
  m.dwLength = sizeof m;
  ASSERT_TRUE(GlobalMemoryStatusEx(&m));
  // Both factors are widened first, so the product is computed in 64 bits.
  const uint64_t phys = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  EXPECT_EQ(m.ullTotalPhys, phys);
  EXPECT_LE(m.ullAvailPhys, m.ullTotalPhys);
  EXPECT_LE(m.dwMemoryLoad, 100u);
  EXPECT_GE(m.ullTotalPageFile, m.ullTotalPhys);
  // The address space of a 32-bit process, 128 KiB short of 2 GiB, whatever the host has.
  EXPECT_EQ(m.ullTotalVirtual, 0x7FFE0000ull);
  EXPECT_LE(m.ullAvailVirtual, m.ullTotalVirtual);

  m.dwLength = 32;
  EXPECT_FALSE(GlobalMemoryStatusEx(&m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SysInfo, ProcessorsAsAThirtyTwoBitProcessSeesThem) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  // A 32-bit affinity mask has room for 32 processors: a host with 64 reports 32, one with 8
  // reports 8. The mask must have as many bits set as the count says.
  const DWORD expected = static_cast<DWORD>(online > 32 ? 32 : online);
  EXPECT_EQ(si.dwNumberOfProcessors, expected);
  EXPECT_EQ(static_cast<DWORD>(__builtin_popcountll(si.dwActiveProcessorMask)), expected);
  EXPECT_EQ(si.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(si.dwAllocationGranularity, 0x10000u);
}

TEST(SysInfo, MetricsDefaultToTheHeadlessScreenAndCanBeSet) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(GetSystemMetrics(SM_TABLETPC), 0);
  // An index with no metric behind it answers 0 and is not an error.
  EXPECT_EQ(GetSystemMetrics(12345), 0);
  platform::set_system_metric(SM_CXSCREEN, 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  platform::reset_system_metrics();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

// Reports name the real system: uname's fields and the distribution from os-release.
TEST(SysInfo, SystemDescriptionNamesKernelAndDistribution) {
  struct Case {
    const char* os_release;
    const char* want;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
       "Linux 6.1.0-18-amd64 x86_64, Debian GNU/Linux 12 (bookworm)"},
      // No pretty name: the name and the version; single quotes and escapes undone.
      {"NAME='Fern \\\"OS\\\"'\nVERSION=3\n", "Linux 6.1.0-18-amd64 x86_64, Fern \"OS\" 3"},
      {"PRETTY_NAME=Plain\n", "Linux 6.1.0-18-amd64 x86_64, Plain"},
      {"", "Linux 6.1.0-18-amd64 x86_64"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::describe_system("Linux", "6.1.0-18-amd64", "x86_64", c.os_release), c.want) << c.os_release;
  EXPECT_EQ(platform::describe_system("", "", "", ""), "unknown");

  struct utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const std::string here = platform::system_description();
  // rfind from position 0 matches only at the start, so this is a prefix test; the distribution
  // part after it varies with the host.
  EXPECT_EQ(here.rfind(std::string(names.sysname) + " " + names.release + " " + names.machine, 0), 0u) << here;
}

}  // namespace
