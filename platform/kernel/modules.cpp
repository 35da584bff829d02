// Modules over the dynamic loader.
//
// GetProcAddress also resolves decorated Windows names: when "_Name@N" is not
// found as it stands, the plain "Name" is looked up, so that one calling source
// loads the library the same way on every target. Module handles are known to
// the platform, so a bad one fails instead of reaching the loader.
#include <dlfcn.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "win32/api.h"

namespace {

// "_Name@12" -> "Name"; "" when NAME is not decorated that way.
std::string UndecoratedName(const char* name) {
  std::string text = name;
  size_t at = text.rfind('@');
  if (text.size() < 3 || text[0] != '_' || at == std::string::npos || at < 2 || at + 1 == text.size()) return {};
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return {};
  }
  return text.substr(1, at - 1);
}

// Handles from LoadLibraryA with their counts of loads not yet freed, and
// those GetModuleHandleA gave out (which FreeLibrary does not take).
struct KnownModules {
  std::mutex mutex;
  std::map<void*, int> loaded;
  std::set<void*> seen;
};

KnownModules& Modules() {
  static KnownModules* modules = new KnownModules;
  return *modules;
}

bool IsKnown(void* module) {
  KnownModules& modules = Modules();
  std::lock_guard<std::mutex> lock(modules.mutex);
  return modules.loaded.count(module) != 0 || modules.seen.count(module) != 0;
}

bool IsOrdinal(LPCSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr || *lpLibFileName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* module = dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  KnownModules& modules = Modules();
  std::lock_guard<std::mutex> lock(modules.mutex);
  ++modules.loaded[module];
  return static_cast<HMODULE>(module);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  {
    KnownModules& modules = Modules();
    std::lock_guard<std::mutex> lock(modules.mutex);
    auto it = modules.loaded.find(hLibModule);
    if (it == modules.loaded.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--it->second == 0) modules.loaded.erase(it);
  }
  // Outside the lock: unloading runs the module's destructors, which may free
  // modules of their own.
  if (dlclose(hLibModule) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (hModule == nullptr || !IsKnown(hModule)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (lpProcName == nullptr || IsOrdinal(lpProcName)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* symbol = dlsym(hModule, lpProcName);
  std::string plain = UndecoratedName(lpProcName);
  if (symbol == nullptr && !plain.empty()) symbol = dlsym(hModule, plain.c_str());
  // The platform's own functions are linked under a prefix; they are found
  // under their Win32 names as well.
  if (symbol == nullptr) {
    const std::string linked = VX_PLATFORM_LINK_PREFIX + (plain.empty() ? std::string(lpProcName) : plain);
    symbol = dlsym(hModule, linked.c_str());
  }
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  // GetModuleHandleA takes no reference: the extra one dlopen takes is dropped
  // at once, which leaves the module as loaded as it was.
  void* module = dlopen(lpModuleName, RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (lpModuleName != nullptr) dlclose(module);
  KnownModules& modules = Modules();
  std::lock_guard<std::mutex> lock(modules.mutex);
  modules.seen.insert(module);
  return static_cast<HMODULE>(module);
}
