// The mouse-mode window of another program of the package, which a tool hides
// while it runs and shows again when it closes. Each tool kind keeps its own.
#pragma once

#include "Win32Api.h"

struct MouseModeWindow {
  HWND handle = nullptr;
  int hidden = 0;  // this tool hid it

  // At the tool's creation: find the window; hide it when it is visible.
  void HideIfVisible();
  // At the tool's end: show it again when this tool hid it and it still exists.
  // The tool has not hidden it any more then, so a second call does nothing.
  void ShowIfHidden();
};
