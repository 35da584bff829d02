// The DLL entry point of Vantrix.dll. The C runtime constructs the static
// objects before DLL_PROCESS_ATTACH and destroys them after DLL_PROCESS_DETACH.
#include "Win32Api.h"
#include "driver/library_entry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return LibraryProcessAttach(instance);
    case DLL_PROCESS_DETACH:
      LibraryProcessDetach(reserved != nullptr);  // non-null: the process is ending
      break;
    case DLL_THREAD_DETACH:
      LibraryThreadDetach();
      break;
    default:
      break;
  }
  return TRUE;
}
