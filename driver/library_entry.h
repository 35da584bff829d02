// What the library does when a process loads it, unloads it, and when one of
// the process's threads ends. Called by the target's entry (driver/entry/).
#pragma once

#include "Win32Api.h"

// Framework start-up, the application's InitInstance (which opens the driver
// channel), the library's place in the framework's resource chain. FALSE when
// the framework or the application refused to start; the load fails then.
BOOL LibraryProcessAttach(HINSTANCE instance);
// The application's ExitInstance (which closes the channel), the tools' window
// classes unregistered (not when the whole process is ending: its classes go
// with it), then the framework's shut-down. The static objects go after this.
void LibraryProcessDetach(bool processEnding);
// Ends the tools whose windows the ending thread owns (see
// screen/tool_windows.h), then releases its framework state for the library.
void LibraryThreadDetach();
