// Module states, the per-thread framework state and the temporary-map nesting.
#include "framework/module_state.h"

#include <map>

#include "framework/extension_module.h"
#include "framework/lifetime_trace.h"

namespace {

// Thread states live in a table keyed by thread id, not in thread_local storage:
// a thread gets one only when the framework asks for it, and AfxTermThread
// removes it. The thread-end handler of a DLL runs after the C runtime has
// released the ending thread's storage; with emulated thread_local (mingw) a
// touch there would build that storage again, and its thread handle and event
// would never be closed, for every thread of the calling program.
struct ThreadStateTable {
  CRITICAL_SECTION lock;
  std::map<DWORD, AFX_THREAD_STATE> states;
  ThreadStateTable() { InitializeCriticalSection(&lock); }
  ~ThreadStateTable() { DeleteCriticalSection(&lock); }
  ThreadStateTable(const ThreadStateTable&) = delete;
  ThreadStateTable& operator=(const ThreadStateTable&) = delete;
};

// Built on first use, which is the construction of the library's module state,
// the first of its static objects; so it is destroyed after the last of them,
// and static objects can use it while they go. It goes with the library, so
// loading and unloading the library again and again leaves nothing behind.
ThreadStateTable& Table() {
  static ThreadStateTable table;
  return table;
}

// The calling thread's state, made (all fields 0) when it has none yet. Map
// nodes do not move, so the reference stays valid until AfxTermThread.
AFX_THREAD_STATE& CurrentThreadState() {
  ThreadStateTable& table = Table();
  EnterCriticalSection(&table.lock);
  AFX_THREAD_STATE& state = table.states[GetCurrentThreadId()];
  LeaveCriticalSection(&table.lock);
  return state;
}

// The calling thread's state, or null when it has none; makes none.
AFX_THREAD_STATE* ExistingThreadState() {
  ThreadStateTable& table = Table();
  EnterCriticalSection(&table.lock);
  auto found = table.states.find(GetCurrentThreadId());
  AFX_THREAD_STATE* state = found != table.states.end() ? &found->second : nullptr;
  LeaveCriticalSection(&table.lock);
  return state;
}

// The host program's module state: what a thread works for until it sets another.
// Built on first use and never destroyed, so it outlives every static object.
AFX_MODULE_STATE* ProcessModuleState() {
  static AFX_MODULE_STATE* const state = new AFX_MODULE_STATE(FALSE, kFrameworkVersion);
  return state;
}

}  // namespace

AFX_MODULE_STATE::AFX_MODULE_STATE(BOOL bDLL, DWORD dwVersion) : m_bDLL(bDLL), m_dwVersion(dwVersion) {
  if (bDLL) {
    AFX_MODULE_STATE* previous = AfxSetModuleState(this);
    CurrentThreadState().m_pPrevModuleState = previous;
  }
}

AFX_MODULE_STATE::~AFX_MODULE_STATE() {
  // Libraries still on the chain (their extension was never terminated) go with it.
  while (m_libraryList != nullptr) delete m_libraryList;
  if (AFX_THREAD_STATE* thread = ExistingThreadState()) {
    if (thread->m_pModuleState == this) thread->m_pModuleState = nullptr;
    if (thread->m_pPrevModuleState == this) thread->m_pPrevModuleState = nullptr;
  }
  TraceLifetime("module state destroyed");
}

AFX_THREAD_STATE* AfxGetThreadState() { return &CurrentThreadState(); }

AFX_MODULE_STATE* AfxGetModuleState() {
  const AFX_THREAD_STATE* thread = ExistingThreadState();
  AFX_MODULE_STATE* state = thread != nullptr ? thread->m_pModuleState : nullptr;
  return state != nullptr ? state : ProcessModuleState();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  AFX_THREAD_STATE& thread = CurrentThreadState();
  AFX_MODULE_STATE* previous = thread.m_pModuleState;
  thread.m_pModuleState = state;
  return previous;
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState)
    : m_pPrevModuleState(nullptr), m_pThreadState(AfxGetThreadState()) {
  m_pPrevModuleState = m_pThreadState->m_pModuleState;
  m_pThreadState->m_pModuleState = pNewState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() {
  // After AfxTermThread inside the scope the thread has no state left to restore.
  if (ExistingThreadState() == m_pThreadState) m_pThreadState->m_pModuleState = m_pPrevModuleState;
}

void AfxLockTempMaps() { ++CurrentThreadState().m_nTempMapLock; }

BOOL AfxUnlockTempMaps(BOOL) {
  AFX_THREAD_STATE* thread = ExistingThreadState();
  if (thread == nullptr || thread->m_nTempMapLock <= 0) return FALSE;
  return --thread->m_nTempMapLock == 0 ? TRUE : FALSE;
}

void AfxTermThread(HINSTANCE) {
  // The thread's temporary maps and its whole state go with it.
  ThreadStateTable& table = Table();
  EnterCriticalSection(&table.lock);
  table.states.erase(GetCurrentThreadId());
  LeaveCriticalSection(&table.lock);
}
