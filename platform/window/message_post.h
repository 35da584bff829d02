// Posting into a window's queue, shared by PostMessageA and injected input.
#pragma once

#include "window/window_state.h"

namespace vx::platform::window {

// Posts to the queue of HWND's thread. WAKEBIT is the QS_ kind the message
// counts as (QS_POSTMESSAGE, or QS_KEY/QS_MOUSEMOVE/QS_MOUSEBUTTON for input).
// Fails with ERROR_INVALID_WINDOW_HANDLE or, with a full queue, ERROR_NOT_ENOUGH_QUOTA.
bool PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD wakeBit);

// Last injected mouse position, screen coordinates: the pt of posted messages.
POINT CursorPosition();
void SetCursorPosition(POINT screen);

}  // namespace vx::platform::window
