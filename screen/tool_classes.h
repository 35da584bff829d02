// The tools' window classes. They are registered for the caller's instance, so
// Windows keeps them as long as the calling program runs, but their window
// procedures live in this library: the library unregisters the classes it
// registered when it is unloaded, so that a later load (perhaps at another
// address) registers them afresh instead of finding procedures that are gone.
#pragma once

#include "Win32Api.h"

// Registers the tools' window class CLASSNAME (one of the library's constant
// names) for INSTANCE; a class that exists already stays registered and in use.
void RegisterToolClass(HINSTANCE instance, const char* className, WNDPROC windowProcedure);

// Unregisters every class RegisterToolClass registered. A class with a window
// still open stays registered.
void UnregisterToolClasses();
