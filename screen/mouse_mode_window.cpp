/*
 * Hides the window found by class name and records whether it was visible, so one that was already
 * hidden stays hidden.
 */
#include "screen/mouse_mode_window.h"

#include "screen/tool_window_messages.h"

void MouseModeWindow::HideIfVisible() {
  handle = FindWindowA(kMouseModeClass, nullptr);
  if (handle == nullptr) return;
  if (IsWindowVisible(handle)) {
    ShowWindow(handle, SW_HIDE);
    hidden = 1;
  } else {
    hidden = 0;
  }
}

void MouseModeWindow::ShowIfHidden() {
  if (hidden != 0 && IsWindow(handle)) ShowWindow(handle, SW_SHOW);
  hidden = 0;
}
