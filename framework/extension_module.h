// Extension modules and the resource chain: the libraries a module searches for
// resources, each one a CDynLinkLibrary joined to the module state's chain.
#pragma once

#include "framework/module_state.h"
#include "framework/object.h"

struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
};

// Records HMODULE as the extension's module and resource handle. TRUE; a second
// call on an initialised state changes nothing.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// Deletes the current module state's CDynLinkLibrary objects of STATE's module
// (every one of them when BALL is TRUE) and marks STATE uninitialised.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

// Created with new on an initialised extension state; joins the current module
// state's resource chain and leaves it when deleted (AfxTermExtensionModule does).
class CDynLinkLibrary : public CObject {
  DECLARE_DYNAMIC(CDynLinkLibrary)

 public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
  ~CDynLinkLibrary() override;

  HMODULE m_hModule;
  HMODULE m_hResource;
  CDynLinkLibrary* m_pNextDLL = nullptr;

 private:
  AFX_MODULE_STATE* m_pModuleState;  // the chain it joined
};
