// A window registered on a port, with the message it is sent and the frames it
// wants (Dispatch decides delivery from the flags).
#pragma once

#include "Win32Api.h"

// Every touch report, posted: wParam touch state, lParam packed X/Y.
constexpr DWORD NOTIFY_REPORT = 0x02;
// Every controller packet, sent synchronously: wParam L + 1, lParam the frame.
constexpr DWORD NOTIFY_PACKET = 0x04;
// Touching reports, posted: wParam the port's key, lParam packed X/Y.
constexpr DWORD NOTIFY_TOUCHING = 0x08;
// Released reports, posted: wParam the port's key, lParam packed X/Y.
constexpr DWORD NOTIFY_RELEASED = 0x10;

struct CommNotification {
  HWND window;
  UINT message;
  DWORD flags;
};
