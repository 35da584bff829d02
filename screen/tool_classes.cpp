#include "screen/tool_classes.h"

#include <cstring>
#include <mutex>

namespace {

// The classes this library registered itself. Plain constant-initialised data:
// it must still be there when the unload runs, after other objects may be gone.
struct Registered {
  HINSTANCE instance;
  const char* name;
};
constexpr size_t kMostRegistered = 32;
std::mutex g_lock;
Registered g_registered[kMostRegistered] = {};
size_t g_registeredCount = 0;

}  // namespace

void RegisterToolClass(HINSTANCE instance, const char* className, WNDPROC windowProcedure) {
  WNDCLASSEXA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = windowProcedure;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = className;
  std::lock_guard<std::mutex> lock(g_lock);
  // A class beyond the table is not remembered: it then stays for the program's life.
  if (RegisterClassExA(&wc) != 0 && g_registeredCount < kMostRegistered)
    g_registered[g_registeredCount++] = Registered{instance, className};
}

void UnregisterToolClasses() {
  std::lock_guard<std::mutex> lock(g_lock);
  for (size_t i = 0; i < g_registeredCount; ++i) UnregisterClassA(g_registered[i].name, g_registered[i].instance);
  g_registeredCount = 0;
}
