// Loads the library as a calling program does: with dlopen and dlsym by the
// plain export names, or with LoadLibraryA and GetProcAddress by the names of
// the Windows export table (decorated for the stdcall exports).
#pragma once

#include <dlfcn.h>

#include <string>

#include "win32/api.h"

enum class Loader { kDlopen, kLoadLibrary };

inline const char* LoaderName(Loader loader) { return loader == Loader::kDlopen ? "dlopen" : "LoadLibraryA"; }

class LoadedLibrary {
 public:
  LoadedLibrary(const char* path, Loader loader) : path_(path), loader_(loader) {
    module_ = loader == Loader::kDlopen ? dlopen(path, RTLD_NOW | RTLD_LOCAL)
                                        : static_cast<void*>(LoadLibraryA(path));
  }
  ~LoadedLibrary() { Unload(); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }

  // The export PLAIN (dlsym) or WINDOWS_NAME (GetProcAddress), as F.
  template <class F>
  F Get(const char* plain, const char* windowsName) const {
    if (module_ == nullptr) return nullptr;
    void* symbol = loader_ == Loader::kDlopen
                       ? dlsym(module_, plain)
                       : reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), windowsName));
    return reinterpret_cast<F>(symbol);
  }
  template <class F>
  F Get(const char* name) const {
    return Get<F>(name, name);
  }

  void Unload() {
    if (module_ == nullptr) return;
    if (loader_ == Loader::kDlopen)
      dlclose(module_);
    else
      FreeLibrary(static_cast<HMODULE>(module_));
    module_ = nullptr;
  }

  // True while the library is still mapped into the process.
  bool stillMapped() const {
    void* probe = dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (probe == nullptr) return false;
    dlclose(probe);
    return true;
  }

 private:
  std::string path_;
  Loader loader_;
  void* module_ = nullptr;
};

using IntNoArgs = int (*)();
using IntU32 = int (*)(uint32_t);
using IntU32Ptr = int (*)(uint32_t*);
