// The C entry to the tty name mappings (MapTty in win32/api.h).
#include "Win32Api.h"
#include "platform/tty.h"

void WINAPI MapTty(LPCSTR lpPortName, LPCSTR lpTtyPath) {
  if (lpPortName == nullptr) return;
  vx::platform::MapTty(lpPortName, lpTtyPath != nullptr ? lpTtyPath : "");
}
