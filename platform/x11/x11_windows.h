// The X windows that stand for the platform's visible windows: override-redirect
// (no window manager moves, decorates or stacks them), at the window's place on
// the primary monitor, stacked as the platform stacks them, the pointer hidden
// over them, the keyboard grabbed by the topmost one.
#pragma once

#include <xcb/xcb.h>

#include <vector>

#include "platform/display.h"

namespace vx::platform::x11 {

class WindowMirror {
 public:
  struct Entry {
    xcb_window_t id = 0;
    DisplayedWindow shown;
  };

  WindowMirror(xcb_connection_t* connection, const xcb_screen_t* screen, const RECT& monitor);
  // Destroys every X window it made.
  ~WindowMirror();
  WindowMirror(const WindowMirror&) = delete;
  WindowMirror& operator=(const WindowMirror&) = delete;

  // Brings the X windows in line with SHOWN (bottom first): makes, moves,
  // restacks and destroys. Returns the windows whose whole area needs painting.
  std::vector<Entry> Sync(const std::vector<DisplayedWindow>& shown);

  // The entry of the X window ID, or null.
  const Entry* Find(xcb_window_t id) const;
  // Bottom first.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  xcb_window_t Make(const DisplayedWindow& shown);
  void Place(xcb_window_t id, const RECT& rect);
  void GrabKeyboard(xcb_window_t id);

  xcb_connection_t* connection_;
  const xcb_screen_t* screen_;
  RECT monitor_;
  xcb_cursor_t invisible_ = 0;
  xcb_window_t grabbed_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace vx::platform::x11
