#include "counting_window.h"

bool CountingWindow::WaitForMoreThan(size_t atLeast, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  while (count_.load() <= atLeast) {
    if (GetTickCount() - start > timeoutMs) return false;
    // A sleep between two looks at another thread's state, which sends no message.
    Sleep(1);
  }
  return true;
}
