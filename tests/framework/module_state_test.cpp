// Module state per thread, the maintain-state scope, the application object's
// registration, and the start-up and shut-down steps a DLL's entry takes.
#include <gtest/gtest.h>

#include <thread>

#include "framework/framework.h"

namespace {

// A made-up handle that the tests compare by value, so no module has to be loaded at that address.
HINSTANCE FakeInstance(uintptr_t value) { return reinterpret_cast<HINSTANCE>(value); }

TEST(ModuleState, EachThreadHasItsOwnCurrentState) {
  // This thread has set no state of its own, so the lookup falls back to the process's state.
  AFX_MODULE_STATE* process = AfxGetModuleState();
  ASSERT_NE(process, nullptr);
  EXPECT_FALSE(process->m_bDLL);

  AFX_MODULE_STATE library(TRUE, kFrameworkVersion);  // a DLL's state makes itself current
  EXPECT_EQ(AfxGetModuleState(), &library);
  EXPECT_EQ(AfxGetThreadState()->m_pPrevModuleState, nullptr);  // the thread had none before
  EXPECT_TRUE(library.m_bDLL);
  EXPECT_EQ(library.m_dwVersion, 0x0600u);

  AFX_MODULE_STATE* seenByOther = nullptr;
  AFX_MODULE_STATE* setByOther = nullptr;
  // The new thread starts without an entry, although this one has library current. What it sets is
  // its own, so the two results differ inside the thread while the main thread keeps library.
  std::thread other([&] {
    seenByOther = AfxGetModuleState();
    AfxSetModuleState(&library);
    setByOther = AfxGetModuleState();
  });
  other.join();
  EXPECT_EQ(seenByOther, process);
  EXPECT_EQ(setByOther, &library);
  EXPECT_EQ(AfxGetModuleState(), &library);

  // AfxSetModuleState returns the thread's raw entry, AfxGetModuleState the effective state. After
  // null is set, the getter therefore gives process, yet the next set returns null.
  EXPECT_EQ(AfxSetModuleState(nullptr), &library);
  EXPECT_EQ(AfxGetModuleState(), process);
  EXPECT_EQ(AfxSetModuleState(&library), nullptr);
  // Destroyed while current: the thread goes back to the process's state.
}

// The inner block ends the state's life before the checks. Reading the thread's raw field shows
// that the pointer itself was cleared; a stale one would dangle.
TEST(ModuleState, ADestroyedStateIsNoLongerCurrent) {
  {
    AFX_MODULE_STATE library(TRUE, kFrameworkVersion);
    EXPECT_EQ(AfxGetModuleState(), &library);
  }
  EXPECT_EQ(AfxGetThreadState()->m_pModuleState, nullptr);
  EXPECT_FALSE(AfxGetModuleState()->m_bDLL);
}

TEST(ModuleState, MaintainStateScopesNestAndRestore) {
  static_assert(sizeof(AFX_MAINTAIN_STATE2) == 2 * sizeof(void*), "previous state and thread state");
  AFX_MODULE_STATE* process = AfxGetModuleState();
  // States built with FALSE do not make themselves current, so the scopes below do all the
  // switching.
  AFX_MODULE_STATE first(FALSE, kFrameworkVersion);
  AFX_MODULE_STATE second(FALSE, kFrameworkVersion);
  {
    // The scope saves the current state, sets its own and puts the saved one back when destroyed.
    // Scopes must end in reverse order, as nested blocks ensure.
    AFX_MAINTAIN_STATE2 outer(&first);
    EXPECT_EQ(AfxGetModuleState(), &first);
    EXPECT_EQ(outer.m_pThreadState, AfxGetThreadState());
    {
      AFX_MAINTAIN_STATE2 inner(&second);
      EXPECT_EQ(AfxGetModuleState(), &second);
      EXPECT_EQ(inner.m_pPrevModuleState, &first);
    }
    EXPECT_EQ(AfxGetModuleState(), &first);
  }
  EXPECT_EQ(AfxGetModuleState(), process);
}

class Application : public CWinApp {
 public:
  Application() : CWinApp("Vantrix test") {}
  // Adding 10 tells the override from the base: a call through the class gives 11, the qualified
  // base call gives 1.
  BOOL InitInstance() override { return CWinApp::InitInstance() + 10; }
};

TEST(ModuleState, TheApplicationRegistersWithTheStateCurrentAtItsConstruction) {
  // The state has to be current before the application is built, because the base constructor
  // registers with whichever state is current then.
  AFX_MODULE_STATE library(TRUE, kFrameworkVersion);
  {
    Application app;
    EXPECT_EQ(library.m_pCurrentWinApp, &app);
    EXPECT_STREQ(library.m_lpszCurrentAppName, "Vantrix test");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(app.InitInstance(), TRUE + 10);
    EXPECT_EQ(app.CWinApp::InitInstance(), TRUE);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_TRUE(app.IsKindOf(RUNTIME_CLASS(CWinApp)));

    AfxSetModuleState(nullptr);  // from the host's state the library's app is not seen
    EXPECT_EQ(AfxGetApp(), nullptr);
    AfxSetModuleState(&library);
  }
  // The application's destructor took its registration back, so the state keeps no pointer to a
  // dead object.
  EXPECT_EQ(library.m_pCurrentWinApp, nullptr);
  EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(ModuleState, LoadAndUnloadStepsOfADll) {
  AFX_MODULE_STATE library(TRUE, kFrameworkVersion);
  // Declared after library and so destroyed before it, which lets the application unregister from
  // a state that still exists.
  Application app;
  HINSTANCE instance = FakeInstance(0x10000);

  AfxCoreInitModule();
  EXPECT_TRUE(library.m_bCoreInitialized);
  // One call hands the instance to the state, as both instance and resource handle, and to the
  // registered application together with command line and show value.
  ASSERT_TRUE(AfxWinInit(instance, nullptr, "", 0));
  EXPECT_TRUE(library.m_bWinInitialized);
  EXPECT_EQ(AfxGetInstanceHandle(), instance);
  EXPECT_EQ(AfxGetResourceHandle(), instance);
  EXPECT_EQ(app.m_hInstance, instance);
  EXPECT_STREQ(app.m_lpCmdLine, "");
  EXPECT_EQ(app.m_nCmdShow, 0);

  AFX_EXTENSION_MODULE extension = {FALSE, nullptr, nullptr};
  ASSERT_TRUE(AfxInitExtensionModule(extension, instance));
  EXPECT_TRUE(extension.bInitialized);
  EXPECT_EQ(extension.hModule, instance);
  // Must come from the heap: the constructor links the object into the current state's list, and
  // termination or the state's destructor deletes it.
  new CDynLinkLibrary(extension);  // owned by the chain it joins
  AFX_EXTENSION_MODULE other = {FALSE, nullptr, nullptr};
  AfxInitExtensionModule(other, FakeInstance(0x20000));
  new CDynLinkLibrary(other);
  ASSERT_NE(library.m_libraryList, nullptr);
  // Libraries stand in the order they were added, so the first is the head and the second follows
  // it.
  EXPECT_EQ(library.m_libraryList->m_hModule, instance);
  ASSERT_NE(library.m_libraryList->m_pNextDLL, nullptr);
  EXPECT_EQ(library.m_libraryList->m_pNextDLL->m_hModule, FakeInstance(0x20000));

  // Unload: the temporary maps, then AfxWinTerm, then the extension with bAll.
  AfxLockTempMaps();
  // One lock was taken, so this unlock brings the count to zero and reports TRUE.
  EXPECT_TRUE(AfxUnlockTempMaps(-1));
  AfxWinTerm();
  EXPECT_FALSE(library.m_bWinInitialized);
  // Runs after AfxWinTerm, which left the chain in place; the head added for extension stays and
  // its link to the second library is cut.
  AfxTermExtensionModule(other);  // only its own library leaves
  ASSERT_NE(library.m_libraryList, nullptr);
  EXPECT_EQ(library.m_libraryList->m_pNextDLL, nullptr);
  EXPECT_FALSE(other.bInitialized);
  AfxTermExtensionModule(extension, TRUE);
  EXPECT_EQ(library.m_libraryList, nullptr);
  EXPECT_FALSE(extension.bInitialized);
}

TEST(ModuleState, AModuleStateDeletesLibrariesLeftOnItsChain) {
  // The state's destructor walks its chain and deletes the library left there at the end of the
  // test.
  AFX_MODULE_STATE library(TRUE, kFrameworkVersion);
  AFX_EXTENSION_MODULE extension = {FALSE, nullptr, nullptr};
  AfxInitExtensionModule(extension, FakeInstance(0x30000));
  new CDynLinkLibrary(extension);
  EXPECT_NE(library.m_libraryList, nullptr);
  // No AfxTermExtensionModule: the leak checker of the sanitizer build sees none.
}

// An unlock reports TRUE only when it releases the last lock. After two locks the results are
// FALSE, TRUE, and then FALSE again, because the count does not go below zero.
TEST(ModuleState, TempMapLocksNestPerThreadAndEndWithTheThread) {
  EXPECT_FALSE(AfxUnlockTempMaps(TRUE));  // not locked
  AfxLockTempMaps();
  AfxLockTempMaps();
  // Starts as true so that the check fails unless the thread really stored FALSE.
  bool otherReleased = true;
  std::thread other([&] { otherReleased = AfxUnlockTempMaps(TRUE) != FALSE; });
  other.join();
  EXPECT_FALSE(otherReleased);  // another thread's locks are not its own
  EXPECT_FALSE(AfxUnlockTempMaps(TRUE));
  EXPECT_TRUE(AfxUnlockTempMaps(TRUE));
  EXPECT_FALSE(AfxUnlockTempMaps(TRUE));

  AfxLockTempMaps();
  // Ending the thread's state discards the open lock, and a later unlock finds nothing to release.
  AfxTermThread();
  EXPECT_EQ(AfxGetThreadState()->m_nTempMapLock, 0);
  EXPECT_FALSE(AfxUnlockTempMaps(TRUE));
}

}  // namespace
