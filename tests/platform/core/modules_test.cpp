#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/modules.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

// Weighs the arguments differently so that swapped ones show: (3, 4) gives 304, while (4, 3) would
// give 403.
int decode_stub(int a, int b) { return a * 100 + b; }
unsigned version_stub() { return 0x120000; }

// Registered by a static initialiser, as the stand-in libraries are.
platform::ModuleRegistration g_codec("j2k-codec.dll", {platform::module_export("_J2K_Decode@20", &decode_stub),
                                                       platform::module_export("_J2K_getVersion@0", &version_stub)});

// Registers two modules anew for each test, which lets a test remove an export or a whole module
// without spoiling the next one. The codec above is registered once for the program's life, so
// tests leave its exports in place.
class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::register_module("bass.dll", {platform::module_export("BASS_Init", &version_stub)});
    platform::register_module("property_wnd", {platform::module_export("property_wnd_interface", &version_stub)});
  }
  // The results are ignored because a test may already have unregistered a module, and a second
  // removal answers false.
  void TearDown() override {
    platform::unregister_module("bass.dll");
    platform::unregister_module("property_wnd");
  }
};

TEST_F(Modules, LibraryNamesMatchIgnoringCaseFoldersAndTheDefaultExtension) {
  struct Case {
    const char* asked;
    const char* registered;
  };
  // One module is registered with its extension and one without, and both are asked for in both
  // forms, so the default extension must not matter on either side.
  const Case cases[] = {
      {".\\bass.dll", "bass.dll"},      {"BASS.DLL", "bass.dll"},         {"C:\\Game\\Bass.dll", "bass.dll"},
      {"bass", "bass.dll"},             {"property_wnd", "property_wnd"}, {"PROPERTY_WND.DLL", "property_wnd"},
      {"j2k-codec.dll", "j2k-codec.dll"}, {"./J2K-Codec.DLL", "j2k-codec.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    HMODULE h = LoadLibraryA(c.asked);
    ASSERT_NE(h, nullptr);
    // GetModuleHandle adds no load, so the single FreeLibrary below balances the LoadLibrary of
    // this round.
    EXPECT_EQ(GetModuleHandleA(c.registered), h);
    EXPECT_TRUE(FreeLibrary(h));
  }
  EXPECT_NE(LoadLibraryW(u"Bass.Dll"), nullptr);
  // The handle from the load above was not kept, so it is looked up again to give back that load.
  FreeLibrary(GetModuleHandleW(u"bass.dll"));
  // A trailing dot means no extension at all, so ".dll" is not added.
  SetLastError(0);
  // The last error was cleared just before, so the code checked next has to come from this call
  // and not from an earlier one.
  EXPECT_EQ(LoadLibraryA("bass."), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, ExportsAreFoundByExactNameAndCallable) {
  HMODULE h = LoadLibraryA("j2k-codec.dll");
  ASSERT_NE(h, nullptr);
  // The cast must repeat the stub's exact signature, as calling a function through another type is
  // undefined.
  auto decode = reinterpret_cast<int (*)(int, int)>(GetProcAddress(h, "_J2K_Decode@20"));
  ASSERT_NE(decode, nullptr);
  EXPECT_EQ(decode(3, 4), 304);
  auto version = reinterpret_cast<unsigned (*)()>(GetProcAddress(h, "_J2K_getVersion@0"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 0x120000u);

  // Near misses that differ in case, in the missing @20 suffix and in the missing leading
  // underscore; none may fall back to the real export.
  for (const char* missing : {"_j2k_decode@20", "_J2K_Decode", "J2K_Decode@20"}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, missing), nullptr) << missing;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
  // Win32 passes an ordinal as a small integer in the name pointer, so the value 1 must be
  // recognised before anything reads it as a string.
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(uintptr_t{1})), nullptr);  // an ordinal
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  FreeLibrary(h);
}

TEST_F(Modules, RemovedLibrariesAndExportsDriveTheFailurePaths) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("flash.ocx"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  HMODULE bass = LoadLibraryA(".\\bass.dll");
  ASSERT_NE(bass, nullptr);
  // The export is removed while the module is loaded, so lookups must consult the current
  // registration. The handle stays good, which is why the error below concerns the procedure and
  // not the module.
  ASSERT_TRUE(platform::remove_module_export("bass.dll", "BASS_Init"));
  EXPECT_EQ(GetProcAddress(bass, "BASS_Init"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  // Unregistering takes the library away, handles already given out included.
  ASSERT_TRUE(platform::unregister_module("BASS.dll"));
  EXPECT_FALSE(platform::module_registered("bass.dll"));
  EXPECT_EQ(LoadLibraryA(".\\bass.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // The same lookup as before, but now the handle itself is dead, so the error changes from
  // procedure to module not found.
  EXPECT_EQ(GetProcAddress(bass, "BASS_Init"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(platform::unregister_module("bass.dll"));

  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Modules, LoadsAreCountedAndModuleHandlesAddNone) {
  SetLastError(0);
  // Registered is not the same as loaded: without a LoadLibrary there is no handle to find.
  EXPECT_EQ(GetModuleHandleA("bass.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  HMODULE a = LoadLibraryA("bass.dll");
  HMODULE b = LoadLibraryA("BASS");
  EXPECT_EQ(a, b);
  EXPECT_EQ(platform::module_load_count("bass.dll"), 2);
  EXPECT_EQ(GetModuleHandleA("bass.dll"), a);
  EXPECT_EQ(platform::module_load_count("bass.dll"), 2);
  EXPECT_TRUE(FreeLibrary(a));
  // One of the two loads is left, so the handle must still work; a and b are the same value.
  EXPECT_NE(GetProcAddress(b, "BASS_Init"), nullptr);
  EXPECT_TRUE(FreeLibrary(b));
  // The second free brought the count to zero. The module is still registered, yet its handle no
  // longer answers and a third free is refused.
  EXPECT_EQ(GetModuleHandleA("bass.dll"), nullptr);
  EXPECT_EQ(GetProcAddress(a, "BASS_Init"), nullptr);
  EXPECT_FALSE(FreeLibrary(a));

  // The executable and always-loaded libraries answer without LoadLibrary.
  EXPECT_EQ(GetModuleHandleA(nullptr), platform::main_module());
  EXPECT_EQ(GetModuleHandleW(nullptr), platform::main_module());
  EXPECT_TRUE(FreeLibrary(platform::main_module()));
  // The third argument makes the module count as loaded from the start. The fixture does not know
  // this one, so the test unregisters it itself.
  platform::register_module("kernel32.dll", {}, true);
  EXPECT_NE(GetModuleHandleA("KERNEL32"), nullptr);
  platform::unregister_module("kernel32.dll");

  // Pointers that were never modules are refused, not followed.
  int not_a_module = 0;
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&not_a_module)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&not_a_module), "BASS_Init"), nullptr);
}

// The mapping of /proc/self/maps that holds the address, by its path ("" when none).
std::string mapped_path(const void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (std::string line; std::getline(maps, line);) {
    unsigned long long start = 0, end = 0;
    int path_at = 0;
    // The four skipped fields are permissions, offset, device and inode. Neither they nor %n add
    // to the count, so two conversions are the full result. %n stores where the path begins, which
    // keeps paths with spaces whole; path_at stays 0 if the line ends too early. The range is half
    // open, as end belongs to the next mapping.
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &path_at) >= 2 && at >= start &&
        at < end && path_at > 0)
      return line.substr(static_cast<size_t>(path_at));
  }
  return std::string();
}

// A handle names the module it is: the registry's handles the program itself, a loaded
// module's base that module's file as the memory map names it (the C library is not the
// program), anything else nothing.
TEST_F(Modules, GetModuleFileNameAnswersForTheHandleItIsGiven) {
  // dladdr reports the load base of the object holding an address, so one function from the C
  // library and one from this file give the two bases to test.
  Dl_info libc{}, program{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &libc), 0);
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&decode_stub), &program), 0);
  const std::string exe = std::filesystem::canonical("/proc/self/exe").string();
  // Checks the reference itself first: the expected names below mean nothing unless the map and
  // /proc/self/exe agree on the program's path.
  ASSERT_EQ(mapped_path(program.dli_fbase), exe);
  const std::string libc_file = mapped_path(libc.dli_fbase);
  ASSERT_NE(libc_file.find("libc.so"), std::string::npos) << libc_file;
  HMODULE bass = LoadLibraryA("bass.dll");
  ASSERT_NE(bass, nullptr);
  int on_the_stack = 0;

  // Only an exact base counts as a handle: 4096 bytes further on is still the C library's memory
  // but must fail, as must a stack address.
  struct Case {
    const char* what;
    HMODULE handle;
    std::string file;  // "" when the call fails
  } cases[] = {
      {"no handle", nullptr, exe},
      {"GetModuleHandle(nullptr)", GetModuleHandleA(nullptr), exe},
      {"a registered library", bass, exe},
      {"the program's base", static_cast<HMODULE>(program.dli_fbase), exe},
      {"the C library's base", static_cast<HMODULE>(libc.dli_fbase), libc_file},
      {"inside the C library", static_cast<HMODULE>(static_cast<char*>(libc.dli_fbase) + 4096), ""},
      {"a stack address", reinterpret_cast<HMODULE>(&on_the_stack), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char name[MAX_PATH] = {};
    SetLastError(0);
    const DWORD n = GetModuleFileNameA(c.handle, name, MAX_PATH);
    // The returned length is 0 on failure, giving an empty string, so one comparison covers both
    // the successful and the failing rows.
    EXPECT_EQ(std::string(name, n), c.file);
    if (c.file.empty()) { EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND)); }
    wchar_t wide[MAX_PATH] = {};
    EXPECT_EQ(GetModuleFileNameW(c.handle, wide, MAX_PATH), n);
  }

  // A freed library's handle stops answering.
  EXPECT_TRUE(FreeLibrary(bass));
  char name[MAX_PATH] = {};
  EXPECT_EQ(GetModuleFileNameA(bass, name, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

}  // namespace
