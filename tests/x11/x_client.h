// The test's own connection to the X server: what a person sees (pixels read
// back from the server) and does (pointer and keys through the XTEST
// extension), and the monitor layout (RandR).
#pragma once

#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "win32/types.h"

namespace vx::x11_test {

class XClient {
 public:
  XClient();
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool ok() const { return screen_ != nullptr; }
  RECT ScreenRect() const;

  // The pixels of AREA of the screen, as the server shows them.
  vx::platform::ScreenImage Capture(const RECT& area);

  // XTEST: the pointer to (X, Y) of the screen; a button pressed or released
  // there; a click; a key (by keysym) pressed and released.
  void MoveTo(int x, int y);
  void Button(int button, bool down);
  void Click(int x, int y, int button);
  void Key(uint32_t keysym);

  // A monitor over AREA of the screen, made the primary one; ResetMonitors
  // takes it away again.
  bool AddPrimaryMonitor(const RECT& area);
  void ResetMonitors();

  // The override-redirect windows mapped on the root, bottom of the stack first.
  std::vector<RECT> MappedWindows();

  // True when the cursor the server shows now has no visible pixel (XFixes).
  bool CursorInvisible();

  // A plain window of the test's own over AREA, mapped until Unmap.
  xcb_window_t MapCover(const RECT& area);
  void Destroy(xcb_window_t window);

  // Every request so far has been handled by the server.
  void Sync();

 private:
  xcb_keycode_t KeycodeOf(uint32_t keysym);

  xcb_connection_t* connection_ = nullptr;
  const xcb_screen_t* screen_ = nullptr;
  std::vector<xcb_atom_t> monitors_;
};

// Pixels in which A and B differ, over the size they share; both sizes must match.
size_t DifferingPixels(const vx::platform::ScreenImage& a, const vx::platform::ScreenImage& b);
// The part AREA of IMAGE.
vx::platform::ScreenImage Crop(const vx::platform::ScreenImage& image, const RECT& area);

}  // namespace vx::x11_test
