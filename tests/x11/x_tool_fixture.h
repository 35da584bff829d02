// A screen tool on a real X server: the simulated hardware of the headless
// tool tests, the platform's windows shown through the X11 display backend
// (its screen size taken from the X server), and the test's own X client that
// reads the server's pixels back and plays pointer and keys through XTEST.
#pragma once

#include <memory>
#include <string>

#include "platform/framebuffer.h"
#include "platform/x11/x11_display.h"
#include "screen/tool_fixture.h"
#include "x_client.h"

namespace vx::x11_test {

using vx::screen_test::kDevice;
using vx::screen_test::kDoneMessage;

class XToolTest : public vx::screen_test::ToolTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Frames through MIT-SHM (the default) or PutImage.
  virtual bool sharedMemory() const { return true; }

  int width() const { return monitor.right - monitor.left; }
  int height() const { return monitor.bottom - monitor.top; }

  // Dispatches what is queued, then waits until the X server shows all that
  // was drawn; nothing draws after that until the test dispatches again.
  void Settle();
  // What the X server shows on the primary monitor, once settled.
  vx::platform::ScreenImage Shown();
  // The server's pixels of the monitor equal the headless frame of this run.
  void ExpectShownEqualsFrame();
  // The server shows what it showed before the display backend was opened.
  void ExpectNothingLeftOnScreen();
  // Writes the server's picture as NAME into $VANTRIX_X11_SCREENSHOTS, if set.
  void SaveScreenshot(const std::string& name);

  // XTEST at a point of the virtual screen (the monitor's coordinates).
  void Click(POINT p, int button) { x.Click(monitor.left + p.x, monitor.top + p.y, button); }

  XClient x;
  std::unique_ptr<vx::platform::x11::Display> display;
  RECT monitor{};
  vx::platform::ScreenImage before;
};

// Escape as X sends it.
constexpr uint32_t kKeysymEscape = 0xFF1B;

}  // namespace vx::x11_test
