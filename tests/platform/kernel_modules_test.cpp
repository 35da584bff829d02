// Modules: loading, symbol lookup with decorated names, the main program.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "Win32Api.h"

namespace {

// Function addresses compared as plain addresses.
template <class F>
void* Address(F* function) {
  return reinterpret_cast<void*>(function);
}

// The file the platform library was loaded from.
std::string PlatformLibraryPath() {
  // The address of any function in the library would serve. CloseHandle is taken because the
  // lookups below use it too.
  Dl_info info{};
  // dladdr returns 0 when the address belongs to no loaded object. That case and a missing file
  // name both come back as an empty string, which a caller has to check before loading.
  if (dladdr(reinterpret_cast<void*>(&CloseHandle), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

TEST(KernelModules, GetProcAddressResolvesPlainAndDecoratedNames) {
  const std::string path = PlatformLibraryPath();
  ASSERT_FALSE(path.empty());
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Address(GetProcAddress(module, "CloseHandle")), Address(&CloseHandle));
  // A stdcall decoration is an underscore, the name, then @ and the argument bytes on 32-bit
  // Windows: one 4-byte argument gives @4, and the four of WaitForMultipleObjects give @16.
  EXPECT_EQ(Address(GetProcAddress(module, "_CloseHandle@4")), Address(&CloseHandle));
  EXPECT_EQ(Address(GetProcAddress(module, "_WaitForMultipleObjects@16")), Address(&WaitForMultipleObjects));
  // Near misses of the decorated form: no digits, a character after the digits, no leading
  // underscore. The last two are well formed but name no function.
  for (const char* name : {"_CloseHandle@", "_CloseHandle@4x", "CloseHandle@4", "_NoSuchFunction@4", "NoSuch"}) {
    // Cleared on each pass so that a code left by the previous name cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << name;
  }
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(KernelModules, UnknownOrFreedModuleHandlesFail) {
  const std::string path = PlatformLibraryPath();
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(FreeLibrary(module));
  int notAModule = 0;
  // Three kinds of bad handle: one that was valid until freed, a non-null address that no load
  // returned, and null.
  for (HMODULE bad : {module, reinterpret_cast<HMODULE>(&notAModule), static_cast<HMODULE>(nullptr)}) {
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "CloseHandle"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(KernelModules, MissingModuleFails) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("libvantrix-no-such-module.so"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // A null name is a failure here, whereas GetModuleHandleA takes null to mean the main program.
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(KernelModules, MainProgramHasAModuleHandle) {
  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(Address(GetProcAddress(self, "_SetEvent@4")), Address(&SetEvent));
  // No FreeLibrary follows, because GetModuleHandleA takes no reference to the module it finds.
  EXPECT_NE(GetModuleHandleA(PlatformLibraryPath().c_str()), nullptr);
  EXPECT_EQ(GetModuleHandleA("libvantrix-no-such-module.so"), nullptr);
}

}  // namespace
