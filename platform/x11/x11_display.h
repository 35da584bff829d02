// The virtual screen on a real X display.
//
// While a Display is open, every visible window of the platform is shown as an
// X window at the same place on the primary monitor, painted from the
// framebuffer; the virtual screen takes the monitor's size, so
// GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN) report it. Button, motion and key
// events on those windows reach their threads as the window messages a mouse
// and keyboard produce. The pointer is hidden over them; a window that is
// hidden or destroyed leaves the display at once.
//
// Programs ask for it; nothing opens it on its own. One is open at a time; the
// monitor layout is read when it opens. It lives in its own library and is not
// part of the touch library.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "win32/types.h"

namespace vx::platform::x11 {

struct PointerEvent {
  enum class Kind { Press, Release, Motion };
  Kind kind = Kind::Motion;
  int button = 0;  // X button number for Press and Release: 1 left, 2 middle, 3 right
  int x = 0;       // virtual screen coordinates
  int y = 0;
};

class Display {
 public:
  // Connects to the display NAME (null: $DISPLAY) and starts showing the
  // platform's windows. Null, with the reason in WHY, when it cannot.
  // SHARED_MEMORY false sends every frame with PutImage even where MIT-SHM works.
  static std::unique_ptr<Display> Open(const char* name, std::string* why, bool sharedMemory = true);
  // Takes every window off the display and disconnects.
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Where the virtual screen lies on the X screen: the primary monitor.
  RECT monitor() const;
  // True when frames go through MIT-SHM, false when through PutImage.
  bool sharedMemory() const;
  // False once the connection to the X server is lost.
  bool connected() const;

  // OBSERVER sees every pointer event over the windows, on the display's own
  // thread, before the window's thread gets it. Null removes it.
  void SetPointerObserver(std::function<void(const PointerEvent&)> observer);

  // Waits until every window change and every pixel drawn before the call is
  // on the X server (true), or MS milliseconds pass (false).
  bool Flush(int ms);

  struct Impl;

 private:
  explicit Display(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx::platform::x11
