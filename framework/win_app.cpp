// CWinApp and the module start-up functions.
#include "framework/win_app.h"

// Ties an application object to the module state current at its construction and keeps start-up
// data in both. The Afx functions look up the calling thread's current state at each call, so
// AfxWinInit reaches the object only while the state it registered with is current.
IMPLEMENT_DYNAMIC(CWinApp, CObject)

CWinApp::CWinApp(const char* lpszAppName) : m_pszAppName(lpszAppName), m_pModuleState(AfxGetModuleState()) {
  m_pModuleState->m_pCurrentWinApp = this;
  m_pModuleState->m_lpszCurrentAppName = lpszAppName;
}

CWinApp::~CWinApp() {
  // A later application object may have taken over the state; its registration must then survive
  // this destructor.
  if (m_pModuleState->m_pCurrentWinApp == this) {
    m_pModuleState->m_pCurrentWinApp = nullptr;
    m_pModuleState->m_lpszCurrentAppName = nullptr;
  }
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

void AfxCoreInitModule() { AfxGetModuleState()->m_bCoreInitialized = TRUE; }

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPCSTR lpCmdLine, int nCmdShow) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_hCurrentInstanceHandle = hInstance;
  state->m_hCurrentResourceHandle = hInstance;
  // With no application registered, the state still gets its handles and flag.
  if (CWinApp* app = state->m_pCurrentWinApp) {
    app->m_hInstance = hInstance;
    app->m_hPrevInstance = hPrevInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
  }
  state->m_bWinInitialized = TRUE;
  return TRUE;
}

void AfxWinTerm() { AfxGetModuleState()->m_bWinInitialized = FALSE; }
