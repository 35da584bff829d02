// Loads the library as a calling program does (LoadLibraryA + GetProcAddress by the
// export-table names) and gives typed access to its exports. The same source runs
// against Vantrix.dll on Windows and Wine, and against libVantrix.so on Linux
// through the platform's LoadLibraryA, which also resolves decorated names.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Win32Api.h"

#ifndef VANTRIX_SO
#define VANTRIX_SO "Vantrix.dll"
#endif

#ifdef _WIN32
#define VX_STDCALL __stdcall
#define VX_CDECL __cdecl
#else
#define VX_STDCALL
#define VX_CDECL
#endif

class VantrixDll {
 public:
  VantrixDll() : module_(LoadLibraryA(VANTRIX_SO)) {}
  ~VantrixDll() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  VantrixDll(const VantrixDll&) = delete;
  VantrixDll& operator=(const VantrixDll&) = delete;

  bool loaded() const { return module_ != nullptr; }

  // The export NAME as the export table spells it, cast to the function type F.
  template <typename F>
  F Get(const char* name) const {
    FARPROC proc = module_ != nullptr ? GetProcAddress(module_, name) : nullptr;
    EXPECT_NE(proc, nullptr) << "export missing: " << name;
    return reinterpret_cast<F>(reinterpret_cast<void*>(proc));
  }
  bool Has(const char* name) const { return module_ != nullptr && GetProcAddress(module_, name) != nullptr; }

 private:
  HMODULE module_;
};

// Function types of the exports, by calling convention and arguments.
using StdInt0 = int(VX_STDCALL*)();
using StdInt1 = int(VX_STDCALL*)(intptr_t);
using StdIntP = int(VX_STDCALL*)(void*);
using StdInt2 = int(VX_STDCALL*)(intptr_t, intptr_t);
using StdInt3 = int(VX_STDCALL*)(intptr_t, intptr_t, intptr_t);
using CInt0 = int(VX_CDECL*)();
using CIntP = int(VX_CDECL*)(void*);
using CInt1 = int(VX_CDECL*)(uint32_t);
using CInt2 = int(VX_CDECL*)(int32_t, int32_t);
using CVoid0 = void(VX_CDECL*)();
using CVoid1 = void(VX_CDECL*)(uint32_t);
using CWait = int(VX_CDECL*)(uint32_t, HANDLE);
using CReadMouse = int(VX_CDECL*)(void*, uint32_t, uint32_t*);

// Runs a test in a directory of its own, so that tests running at the same time
// (in this process or in another) never see each other's language files in the
// current directory.
class ScopedWorkDir {
 public:
  ScopedWorkDir() : previous_(std::filesystem::current_path()) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("vantrix-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetCurrentThreadId()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~ScopedWorkDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};
