/*
 * Frames each test with two looks at the X server: a picture taken before the display backend
 * opens, and a comparison with it at the end. Shown and ExpectNothingLeftOnScreen both go through
 * Settle first, which dispatches, flushes and syncs in that order, so a capture does not run ahead
 * of queued drawing.
 */
#include "x_tool_fixture.h"

#include <cstdlib>

#include "platform/screen.h"

namespace vx::x11_test {

void XToolTest::SetUp() {
  ToolTest::SetUp();
  // A fatal failure in the base SetUp only returns from that function, so it has to be checked for
  // here.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(x.ok()) << "no X server: run the suite under scripts/with-xvfb.sh";
  before = x.Capture(x.ScreenRect());
  std::string why;
  display = vx::platform::x11::Display::Open(nullptr, &why, sharedMemory());
  ASSERT_TRUE(display) << why;
  ASSERT_EQ(display->sharedMemory(), sharedMemory());
  monitor = display->monitor();
  // The finger's panel lies over the screen the X server gives.
  finger = std::make_unique<vx::testbed::VirtualPanel>(controller->firmware(), width(), height());
}

void XToolTest::TearDown() {
  // The base fixture is torn down while the display still exists, and the display goes last.
  ToolTest::TearDown();
  display.reset();
}

void XToolTest::Settle() {
  PumpQueued();
  ASSERT_TRUE(display->Flush(5000));
  x.Sync();
}

vx::platform::ScreenImage XToolTest::Shown() {
  Settle();
  return x.Capture(monitor);
}

void XToolTest::ExpectShownEqualsFrame() {
  const vx::platform::ScreenImage shown = Shown();
  const vx::platform::ScreenImage frame = vx::platform::CaptureScreen();
  ASSERT_EQ(frame.width, width());
  ASSERT_EQ(frame.height, height());
  EXPECT_EQ(DifferingPixels(shown, frame), 0u);
}

void XToolTest::ExpectNothingLeftOnScreen() {
  Settle();
  EXPECT_TRUE(x.MappedWindows().empty());
  EXPECT_EQ(DifferingPixels(x.Capture(x.ScreenRect()), before), 0u);
  // The cursor is read where the pointer stands, so it is first moved to the middle of the
  // monitor.
  x.MoveTo(monitor.left + width() / 2, monitor.top + height() / 2);
  EXPECT_FALSE(x.CursorInvisible());  // the pointer is back
}

void XToolTest::SaveScreenshot(const std::string& name) {
  const char* dir = std::getenv("VANTRIX_X11_SCREENSHOTS");
  if (dir == nullptr || *dir == '\0') return;
  EXPECT_TRUE(vx::platform::WriteImagePng(std::string(dir) + "/" + name, Shown()));
}

}  // namespace vx::x11_test
