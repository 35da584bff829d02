// Load and unload of libVantrix.so. There is no loader notification on this
// target: the library's start-up runs once its static objects are constructed
// and its shut-down before they are destroyed (see library_objects.h). The
// thread-end notification comes from the platform, from load to unload.
#include <dlfcn.h>

#include "Win32Api.h"
#include "driver/library_entry.h"
#include "driver/library_objects.h"
#include "platform/thread_detach.h"

namespace {

// The library's module handle, as LoadLibraryA returns it to a caller.
HINSTANCE OwnInstance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnInstance), &info) == 0 || info.dli_fname == nullptr) return nullptr;
  return GetModuleHandleA(info.dli_fname);
}

// A failed start-up cannot fail a dlopen; the library then stays loaded with
// the channel closed, as when the driver is absent.
void Attach() {
  LibraryProcessAttach(OwnInstance());
  vx::platform::AddThreadDetachCallback(&LibraryThreadDetach);
}
// Unload and process exit look alike here; unregistering classes at exit is harmless.
void Detach() {
  vx::platform::RemoveThreadDetachCallback(&LibraryThreadDetach);
  LibraryProcessDetach(false);
}

const LibraryEntrySteps kEntrySteps = {&Attach, &Detach};

struct RegisterEntrySteps {
  RegisterEntrySteps() { RunAroundStaticObjects(&kEntrySteps); }
} g_registerEntrySteps;

}  // namespace
