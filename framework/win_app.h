// CWinApp, the application object of a module, and the framework's start-up and
// shut-down of a module.
#pragma once

#include "framework/module_state.h"
#include "framework/object.h"

class CWinApp : public CObject {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // Registers the object as the application of the current module state
  // (APPNAME may be null).
  explicit CWinApp(const char* lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();  // TRUE
  virtual int ExitInstance();   // 0

  const char* m_pszAppName;
  HINSTANCE m_hInstance = nullptr;
  HINSTANCE m_hPrevInstance = nullptr;
  const char* m_lpCmdLine = nullptr;
  int m_nCmdShow = 0;

 private:
  AFX_MODULE_STATE* m_pModuleState;  // the state it registered with
};

// The application object of the current module state, or null.
CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// Joins the current module to the framework's core.
void AfxCoreInitModule();
// Records the module's instance and start-up arguments in the current module state
// and its application object. Always succeeds in this stand-in.
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPCSTR lpCmdLine, int nCmdShow);
// Ends what AfxWinInit began for the current module.
void AfxWinTerm();
