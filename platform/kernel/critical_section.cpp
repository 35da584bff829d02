// Critical sections: recursive locks owned by the platform between
// InitializeCriticalSection and DeleteCriticalSection.
#include <mutex>

#include "win32/api.h"

namespace {
std::recursive_mutex* ImplOf(LPCRITICAL_SECTION section) {
  return static_cast<std::recursive_mutex*>(section->impl);
}
}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // Calling this again on a live section would leak the first mutex and split its users between
  // two locks.
  lpCriticalSection->impl = new std::recursive_mutex;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  delete ImplOf(lpCriticalSection);
  // Null makes a second Delete harmless, but Enter or Leave need a new Initialize first. No thread
  // may hold the lock here.
  lpCriticalSection->impl = nullptr;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { ImplOf(lpCriticalSection)->lock(); }

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { ImplOf(lpCriticalSection)->unlock(); }
