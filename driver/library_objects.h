// The library's static objects, constructed in this order when the library is
// loaded and destroyed in the reverse order when it is unloaded:
//   1. the framework module state of the library (a DLL's, version 0x0600),
//   2. the message table, loaded from "TOUCH.INI" in the current directory,
//   3. the working-port registry,
//   4. the application object.
#pragma once

#include "framework/module_state.h"

class CLibraryApp;
class MessageTable;
class WorkingPortRegistry;

AFX_MODULE_STATE& LibraryModuleState();
MessageTable& LibraryMessageTable();
WorkingPortRegistry& LibraryPortRegistry();
CLibraryApp& LibraryApp();

// The load and unload steps of an entry that has no loader notification of its
// own: ATTACH runs once every static object exists, DETACH before the first of
// them is destroyed.
struct LibraryEntrySteps {
  void (*attach)();
  void (*detach)();
};

// Runs STEPS around the static objects' lifetime: STEPS->attach at once if they
// are constructed already, else as soon as they are; STEPS->detach before they
// go. STEPS must outlive the library.
void RunAroundStaticObjects(const LibraryEntrySteps* steps);
