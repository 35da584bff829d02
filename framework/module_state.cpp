// Module states, the per-thread framework state and the temporary-map nesting.
#include "framework/module_state.h"

#include "framework/extension_module.h"
#include "framework/lifetime_trace.h"

namespace {

thread_local AFX_THREAD_STATE t_threadState = {nullptr, nullptr, 0};

// The host program's module state: what a thread works for until it sets another.
// Built on first use and never destroyed, so it outlives every static object.
AFX_MODULE_STATE* ProcessModuleState() {
  static AFX_MODULE_STATE* const state = new AFX_MODULE_STATE(FALSE, kFrameworkVersion);
  return state;
}

}  // namespace

AFX_MODULE_STATE::AFX_MODULE_STATE(BOOL bDLL, DWORD dwVersion) : m_bDLL(bDLL), m_dwVersion(dwVersion) {
  if (bDLL) t_threadState.m_pPrevModuleState = AfxSetModuleState(this);
}

AFX_MODULE_STATE::~AFX_MODULE_STATE() {
  // Libraries still on the chain (their extension was never terminated) go with it.
  while (m_libraryList != nullptr) delete m_libraryList;
  if (t_threadState.m_pModuleState == this) t_threadState.m_pModuleState = nullptr;
  if (t_threadState.m_pPrevModuleState == this) t_threadState.m_pPrevModuleState = nullptr;
  TraceLifetime("module state destroyed");
}

AFX_THREAD_STATE* AfxGetThreadState() { return &t_threadState; }

AFX_MODULE_STATE* AfxGetModuleState() {
  AFX_MODULE_STATE* state = t_threadState.m_pModuleState;
  return state != nullptr ? state : ProcessModuleState();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  AFX_MODULE_STATE* previous = t_threadState.m_pModuleState;
  t_threadState.m_pModuleState = state;
  return previous;
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState)
    : m_pPrevModuleState(nullptr), m_pThreadState(AfxGetThreadState()) {
  m_pPrevModuleState = m_pThreadState->m_pModuleState;
  m_pThreadState->m_pModuleState = pNewState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { m_pThreadState->m_pModuleState = m_pPrevModuleState; }

void AfxLockTempMaps() { ++t_threadState.m_nTempMapLock; }

BOOL AfxUnlockTempMaps(BOOL) {
  if (t_threadState.m_nTempMapLock <= 0) return FALSE;
  return --t_threadState.m_nTempMapLock == 0 ? TRUE : FALSE;
}

void AfxTermThread(HINSTANCE) {
  // The thread's temporary maps and its saved state go; its current module state is
  // left to whoever set it (a scope restores it).
  t_threadState.m_nTempMapLock = 0;
  t_threadState.m_pPrevModuleState = nullptr;
}
