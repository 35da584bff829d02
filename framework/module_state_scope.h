// Held by every export that registers a window class or creates a window: while
// it lives, the calling thread's current framework module is the library, so the
// framework finds the library's instance and resources rather than the calling
// program's. Its end restores the previous state, also when an exception passes;
// scopes nest.
#pragma once

#include "framework/module_state.h"

// The framework state of the module this code is linked into (the library's):
// one of the module's static objects, defined with the others where they are made.
AFX_MODULE_STATE& LibraryModuleState();

class ModuleStateScope : public AFX_MAINTAIN_STATE2 {
 public:
  ModuleStateScope() : AFX_MAINTAIN_STATE2(&LibraryModuleState()) {}
};
