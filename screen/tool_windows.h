// The tool windows open in the process, each with the thread that owns it.
//
// When a thread ends, the system takes its windows away without a message to
// their procedures, so a tool would never give its port back. The library's
// thread-end notification destroys the ending thread's tool windows first, so
// that each ends as if the calling program had destroyed it.
#pragma once

#include "Win32Api.h"

// Called first by every tool window procedure: WM_CREATE adds WINDOW for the
// calling thread, WM_NCDESTROY removes it. Other messages change nothing.
void TrackToolWindow(HWND window, UINT message);

// Destroys the calling thread's tool windows (each ends its tool as a
// cancelled run). For the thread-end notification. The end steps send to
// other threads' windows, which must be handling sent messages.
void DestroyThreadToolWindows();
