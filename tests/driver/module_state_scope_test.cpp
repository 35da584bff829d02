// The scope that makes the library the current framework module of a thread.
#include <gtest/gtest.h>

#include <thread>

#include "framework/module_state_scope.h"

namespace {

static_assert(sizeof(ModuleStateScope) == 2 * sizeof(void*), "two pointers: previous state and thread state");

TEST(ModuleStateScope, MakesTheLibraryCurrentAndRestoresThePreviousStateNested) {
  // On a thread of its own, so the state the test starts from is the process's.
  std::thread([] {
    AFX_MODULE_STATE* before = AfxGetModuleState();
    ASSERT_NE(before, &LibraryModuleState());
    {
      ModuleStateScope outer;
      EXPECT_EQ(AfxGetModuleState(), &LibraryModuleState());
      AFX_MODULE_STATE other(FALSE, kFrameworkVersion);
      {
        AFX_MAINTAIN_STATE2 host(&other);
        {
          ModuleStateScope inner;
          EXPECT_EQ(AfxGetModuleState(), &LibraryModuleState());
        }
        EXPECT_EQ(AfxGetModuleState(), &other);
      }
      EXPECT_EQ(AfxGetModuleState(), &LibraryModuleState());
    }
    EXPECT_EQ(AfxGetModuleState(), before);
  }).join();
}

}  // namespace
