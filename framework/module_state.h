// Module state and per-thread framework state.
//
// A module state describes one module using the framework: its application object,
// instance and resource handles, and its chain of extension libraries. Each thread
// has a current module state; the framework consults it to find "the module it is
// working for". A thread that never set one works for the process (a module state
// of the host, never destroyed).
//
// A DLL's module state (bDLL TRUE) makes itself the constructing thread's current
// one and keeps the previous one in the thread state's m_pPrevModuleState, so that
// the objects constructed after it during the DLL's start-up (the application object
// above all) register with the DLL. The DLL's entry makes m_pPrevModuleState current
// again once its attach work is done. A module state being destroyed stops being
// the current one of the destroying thread.
#pragma once

#include "Win32Api.h"

class CWinApp;
class CDynLinkLibrary;

constexpr DWORD kFrameworkVersion = 0x0600;

struct AFX_MODULE_STATE {
  AFX_MODULE_STATE(BOOL bDLL, DWORD dwVersion);
  ~AFX_MODULE_STATE();
  AFX_MODULE_STATE(const AFX_MODULE_STATE&) = delete;
  AFX_MODULE_STATE& operator=(const AFX_MODULE_STATE&) = delete;

  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  const char* m_lpszCurrentAppName = nullptr;
  BOOL m_bDLL;
  DWORD m_dwVersion;
  BOOL m_bCoreInitialized = FALSE;  // AfxCoreInitModule ran
  BOOL m_bWinInitialized = FALSE;   // between AfxWinInit and AfxWinTerm
  CDynLinkLibrary* m_libraryList = nullptr;  // resource chain, in joining order
};

// The framework's state of one thread.
struct AFX_THREAD_STATE {
  AFX_MODULE_STATE* m_pModuleState;      // current module state; null: the process's
  AFX_MODULE_STATE* m_pPrevModuleState;  // kept for a DLL's entry (see above)
  int m_nTempMapLock;                    // AfxLockTempMaps nesting
};

AFX_THREAD_STATE* AfxGetThreadState();
// The calling thread's current module state; never null.
AFX_MODULE_STATE* AfxGetModuleState();
// Makes STATE current on the calling thread (null: the process's); returns the
// previous value of the thread's field, null when it had none.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// Makes a module state current for the life of the object and then restores the
// one before it. Two pointers: the previous state and the thread's state.
struct AFX_MAINTAIN_STATE2 {
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState);
  ~AFX_MAINTAIN_STATE2();
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

  AFX_MODULE_STATE* m_pPrevModuleState;
  AFX_THREAD_STATE* m_pThreadState;
};

// Temporary handle maps of the calling thread. The stand-in keeps no maps, only the
// nesting: AfxUnlockTempMaps returns TRUE when the last lock went (the maps are
// released then) and FALSE when the maps were not locked or are still locked.
void AfxLockTempMaps();
BOOL AfxUnlockTempMaps(BOOL bDeleteTemps = TRUE);

// Releases the calling thread's framework state for the current module.
void AfxTermThread(HINSTANCE hInstTerm = nullptr);
