// Lifetime trace of the library's static objects, for the load and unload test.
//
// A no-op unless the library is built with VANTRIX_LIFETIME_TRACE defined. Then
// TraceLifetime looks up the function VantrixLifetimeTrace(const char*) exported by
// the host program and calls it with EVENT, if the host has one. The framework
// reports "module state destroyed" when a module state goes.
#pragma once

#include "Win32Api.h"

inline void TraceLifetime(const char* event) {
#ifdef VANTRIX_LIFETIME_TRACE
  using TraceFunction = void (*)(const char*);
  FARPROC proc = GetProcAddress(GetModuleHandleA(nullptr), "VantrixLifetimeTrace");
  // Through void(*)(): the one function-pointer type every other converts to cleanly.
  if (proc != nullptr) reinterpret_cast<TraceFunction>(reinterpret_cast<void (*)()>(proc))(event);
#else
  (void)event;
#endif
}
