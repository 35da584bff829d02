// Injected user input for tests and tools: each call posts the message(s) a real
// keyboard or mouse would produce into the queue of the window's thread. Each
// returns what the post returned (false for an invalid window or a full queue).
#pragma once

#include "win32/types.h"

namespace vx::platform {

// WM_CHAR with the character code in wParam and a repeat count of 1 in lParam.
bool InjectChar(HWND hwnd, unsigned char ch);

// WM_KEYDOWN then WM_KEYUP with the virtual key in wParam.
bool InjectKey(HWND hwnd, UINT virtualKey);
// One of them: WM_KEYDOWN when DOWN, else WM_KEYUP.
bool InjectKeyEvent(HWND hwnd, UINT virtualKey, bool down);

// WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN or WM_RBUTTONUP at client
// coordinates (x, y): lParam = MAKELPARAM(x, y), wParam = the MK_ flags of the
// buttons held after the event. Other messages are refused.
bool InjectMouseButton(HWND hwnd, UINT message, int x, int y);

// WM_MOUSEMOVE at client coordinates (x, y), wParam = the buttons held.
bool InjectMouseMove(HWND hwnd, int x, int y);

}  // namespace vx::platform
