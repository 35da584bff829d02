#include "driver/library_entry.h"

#include "driver/library_app.h"
#include "driver/library_objects.h"
#include "framework/extension_module.h"
#include "framework/lifetime_trace.h"
#include "framework/module_state_scope.h"
#include "framework/win_app.h"
#include "screen/tool_classes.h"
#include "screen/tool_windows.h"

namespace {
// Constant-initialised, so it is ready before any constructor runs.
AFX_EXTENSION_MODULE g_extension = {FALSE, nullptr, nullptr};
}  // namespace

BOOL LibraryProcessAttach(HINSTANCE instance) {
  TraceLifetime("process attach");
  AfxCoreInitModule();
  if (!AfxWinInit(instance, nullptr, "", 0)) {
    AfxWinTerm();
    return FALSE;
  }
  CLibraryApp& app = LibraryApp();
  if (!app.InitInstance()) {
    app.ExitInstance();
    AfxWinTerm();
    return FALSE;
  }
  AfxInitExtensionModule(g_extension, instance);
  new CDynLinkLibrary(g_extension);  // owned by the resource chain
  // The module state constructed first made itself current; give the loading
  // thread back the one it had.
  AfxSetModuleState(AfxGetThreadState()->m_pPrevModuleState);
  return TRUE;
}

void LibraryProcessDetach(bool processEnding) {
  TraceLifetime("process detach");
  AfxSetModuleState(&LibraryModuleState());
  LibraryApp().ExitInstance();
  if (!processEnding) UnregisterToolClasses();
  AfxLockTempMaps();
  AfxUnlockTempMaps(-1);
  AfxWinTerm();
  AfxTermExtensionModule(g_extension, TRUE);
}

void LibraryThreadDetach() {
  // The system takes the thread's windows away without a message to them: the
  // tools among them end first, as when the caller destroys them.
  DestroyThreadToolWindows();
  AFX_MAINTAIN_STATE2 scope(&LibraryModuleState());
  AfxLockTempMaps();
  AfxUnlockTempMaps(-1);
  AfxTermThread();
}
