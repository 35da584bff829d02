// A calling program's side of a screen tool, on simulated hardware: the driver
// holding a controller's port, the controller on a serial line with a virtual
// panel and finger in front of the screen, a window that receives the tool's
// notification, and a message loop pumped by the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Vantrix.h"
#include "Win32Api.h"
#include "platform/framebuffer.h"
#include "screen/device_panel_parameter.h"
#include "support/controller_fixture.h"
#include "testbed/driver/palmlink_driver.h"
#include "testbed/panel/virtual_panel.h"

namespace vx::screen_test {

using vx::testing::Attachment;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int32_t kDevice = 3;
constexpr UINT kDoneMessage = WM_USER + 300;

// A record of the driver's as the tools see it.
PanelRecord RecordOf(const vx::testbed::PalmlinkDriver::PanelRecord& bytes);
vx::testbed::PalmlinkDriver::PanelRecord BytesOf(const PanelRecord& record);
// A record whose every byte has a pattern, with the device index in front.
PanelRecord PatternedRecord(int32_t device);

class ToolTest : public ::testing::Test {
 protected:
  explicit ToolTest(Attachment attachment = Attachment::Serial) : attachment_(attachment) {}
  void SetUp() override;
  void TearDown() override;

  // Dispatches messages of this thread until DONE holds (true) or TIMEOUTMS pass.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
  // Dispatches for MS milliseconds.
  void PumpFor(int ms);
  // Dispatches what is queued now, nothing that arrives later.
  void PumpQueued();
  // Posts a marker to the receiver and dispatches until it has arrived (false
  // after kPumpTimeoutMs): whatever was posted to this thread before it, a
  // tool's notification included, has been handled by then.
  bool Settle();

  // The tool window of CLASSNAME, or null.
  static HWND Tool(const char* className) { return FindWindowA(className, nullptr); }
  // Closes any tool window still open (a test that failed half-way).
  void CloseTools();

  // wParams of the notifications received so far.
  const std::vector<WPARAM>& notifications() const;
  void ClearNotifications();
  // WM_TIMER messages with identifier ID dispatched so far, to any window.
  int TimerMessages(UINT_PTR id) const;
  void ClearTimerMessages();
  // Waits until the notification has arrived; its wParam, or -1.
  long WaitForNotification(int timeoutMs = 5000);

  // The finger touches screen position (x, y), held for REPORTS reports then
  // lifted, and the test pumps until the tool has handled every report.
  void Touch(double x, double y, int reports);
  // The same without lifting the finger.
  void Hold(double x, double y, int reports);
  // Runs SEND, which makes the controller send REPORTS touch reports, and pumps
  // until they have all been handled (at most 5 s).
  void Deliver(const std::function<void()>& send, size_t reports);
  // A WM_TIMER with ID posted COUNT times and handled; the window's own timer
  // of that id is stopped first so only these count.
  void Ticks(HWND window, UINT_PTR id, int count);

  PanelRecord DriverRecord() const { return RecordOf(driver->panelRecord(kDevice)); }
  int Beeps() const { return driver->beeps(); }
  const char* port() const { return controller->portName().c_str(); }
  int pnp() const { return attachment_ == Attachment::PnP ? 1 : 0; }
  HINSTANCE instance() const { return GetModuleHandleA(nullptr); }
  HWND receiver() const { return receiver_; }

  vx::testbed::ScopedPalmlinkDriver driver;
  std::unique_ptr<vx::testing::ControllerFixture> controller;
  std::unique_ptr<vx::testbed::VirtualPanel> finger;

 private:
  Attachment attachment_;
  HWND receiver_ = nullptr;
};

// The mouse-mode window of the package's other program, as a test stands it up.
class MouseModeStandIn {
 public:
  explicit MouseModeStandIn(bool visible);
  ~MouseModeStandIn();
  bool visible() const { return IsWindowVisible(window_) != 0; }
  HWND window() const { return window_; }

 private:
  HWND window_;
};

// WINDOW's rectangle is the whole screen.
void ExpectCoversTheScreen(HWND window);

// Pixel probes of the rasterised screen.
COLORREF Pixel(int x, int y);

}  // namespace vx::screen_test
