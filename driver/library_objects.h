// The library's static objects, constructed in this order when the library is
// loaded and destroyed in the reverse order when it is unloaded:
//   1. the framework module state of the library (a DLL's, version 0x0600),
//   2. the message table, loaded from "TOUCH.INI" in the current directory,
//   3. the working-port registry,
//   4. the application object.
#pragma once

// Each object's accessor is declared in its own layer, so that no layer below
// this one includes this header: LibraryModuleState() in
// framework/module_state_scope.h, LibraryMessageTable() in
// messages/message_table.h, LibraryPortRegistry() in link/working_port_registry.h.

class CLibraryApp;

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
