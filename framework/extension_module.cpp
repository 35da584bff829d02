// Extension modules and the resource chain. The chain changes only while a module
// loads or unloads, which the loader serialises, so it has no lock.
#include "framework/extension_module.h"

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CObject)

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
  if (state.bInitialized) return TRUE;
  state.hModule = hModule;
  state.hResource = hModule;
  state.bInitialized = TRUE;
  return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll) {
  if (!state.bInitialized) return;
  AFX_MODULE_STATE* moduleState = AfxGetModuleState();
  for (CDynLinkLibrary* library = moduleState->m_libraryList; library != nullptr;) {
    CDynLinkLibrary* next = library->m_pNextDLL;
    if (bAll || library->m_hModule == state.hModule) delete library;
    library = next;
  }
  state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_pModuleState(AfxGetModuleState()) {
  CDynLinkLibrary** link = &m_pModuleState->m_libraryList;
  while (*link != nullptr) link = &(*link)->m_pNextDLL;
  *link = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
  for (CDynLinkLibrary** link = &m_pModuleState->m_libraryList; *link != nullptr; link = &(*link)->m_pNextDLL) {
    if (*link == this) {
      *link = m_pNextDLL;
      break;
    }
  }
}
