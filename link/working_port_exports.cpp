// Working ports: the five exports over the library's registry.
#include "Vantrix.h"
#include "framework/export_fence.h"
#include "link/command_port.h"
#include "link/working_port_registry.h"

VANTRIX_API int VANTRIX_CDECL CreateWorkingCommPort(const char* name, int32_t* key, int32_t serialOnly) {
  // Tested before anything is opened: without a place for the key, the caller could never name the
  // new port to close it.
  if (key == nullptr) return 0;
  return Guarded([&] {
    DWORD opened = 0;
    if (!LibraryPortRegistry().Create(name, &opened, serialOnly)) return 0;
    *key = static_cast<int32_t>(opened);
    return 1;
  });
}

VANTRIX_API int VANTRIX_CDECL CloseWorkingCommPort(int32_t key) {
  // The cast restores the key's bits, so a key handed out as -2 is looked up as 0xFFFFFFFE.
  return Guarded([&] { return LibraryPortRegistry().Close(static_cast<DWORD>(key)); });
}

VANTRIX_API int VANTRIX_CDECL WriteWorkingCommPort(int32_t key, const uint8_t* bytes, int32_t count) {
  return Guarded([&] {
    // Bad buffers send nothing; the port is still reported as found or not.
    const bool sendable = count >= 0 && (bytes != nullptr || count == 0);
    // Gives the registry a non-null pointer to go with a count of 0, so that only the key lookup
    // decides the result.
    static const BYTE kNothing = 0;
    return LibraryPortRegistry().Write(static_cast<DWORD>(key), sendable ? bytes : &kNothing,
                                       sendable ? static_cast<DWORD>(count) : 0);
  });
}

VANTRIX_API int VANTRIX_CDECL RegisterCommNotification(int32_t key, void* window, uint32_t message,
                                                       uint32_t flags) {
  return Guarded([&] {
    // A result of 0 has two meanings: no port has this key, or the registration existed and its
    // flags were merged.
    return LibraryPortRegistry().Register(static_cast<DWORD>(key), static_cast<HWND>(window), message, flags);
  });
}

VANTRIX_API int VANTRIX_CDECL UnRegisterCommNotification(int32_t key, void* window) {
  return Guarded(
      [&] { return LibraryPortRegistry().Unregister(static_cast<DWORD>(key), static_cast<HWND>(window)); });
}
