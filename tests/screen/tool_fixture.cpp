/*
 * Stands in for the program that calls a screen tool and drives the tool from the test's thread.
 * SetUp builds the chain from driver to controller to finger and a receiver window, and TearDown
 * takes it down again. The tools make progress only while a test pumps, and each pump passes
 * messages through Count, which tallies touch reports and timer messages in variables shared by
 * the whole file. Deliver, and through it Touch and Hold, waits on that tally, while
 * WaitForNotification waits on what ReceiverProcedure has recorded.
 */
#include "tool_fixture.h"

#include <chrono>
#include <cstring>
#include <map>

#include "platform/input.h"
#include "support/message_pump.h"
#include "platform/screen.h"

namespace vx::screen_test {
namespace {

// Kept outside the fixture because a plain window procedure has no test object to write to. SetUp
// empties the notifications; the marker and report counts only grow, so their users compare with
// an earlier value.
std::vector<WPARAM> g_notifications;
size_t g_markers = 0;
constexpr UINT kMarkerMessage = WM_APP + 0x3001;
size_t g_reportsDispatched = 0;
std::map<UINT_PTR, int> g_timerMessages;

LRESULT CALLBACK ReceiverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDoneMessage) {
    g_notifications.push_back(wParam);
    return 0;
  }
  if (message == kMarkerMessage) {
    ++g_markers;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK MouseModeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClassOnce(const char* name, WNDPROC procedure) {
  WNDCLASSEXA wc;
  // The fields not set below, such as icon, cursor and menu, must be zero.
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = name;
  RegisterClassExA(&wc);  // fails harmlessly when it exists
}

// CloseTools knows only these classes, so a further tool's window class has to be added here to be
// cleaned up.
const char* const kToolClasses[] = {"Calibration4Points", "Calibration25Points", "ScreenDrawTestClass",
                                    "PivotTestClass"};

}  // namespace

// Copies the bytes as they are, so both record types must have the same size and layout.
PanelRecord RecordOf(const vx::testbed::PalmlinkDriver::PanelRecord& bytes) {
  PanelRecord r;
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

vx::testbed::PalmlinkDriver::PanelRecord BytesOf(const PanelRecord& record) {
  vx::testbed::PalmlinkDriver::PanelRecord bytes;
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

PanelRecord PatternedRecord(int32_t device) {
  PanelRecord r;
  auto* b = reinterpret_cast<uint8_t*>(&r);
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes (byte 0 is 5, byte 1 is
  // 18, byte 20 is 265 - 256 = 9), so a shifted or overwritten field shows up in a comparison.
  for (size_t i = 0; i < sizeof r; ++i) b[i] = static_cast<uint8_t>(i * 13 + 5);
  r.deviceIndex = device;
  r.flags = 0x7F00;  // 25-point correction off, other bits set
  return r;
}

// The order matters: the finger needs the controller's firmware, and the driver needs the
// controller's port name. A failed ASSERT skips the test body, but GoogleTest still calls
// TearDown.
void ToolTest::SetUp() {
  ASSERT_TRUE(driver.installed());
  vx::platform::SetScreenSize(kScreenWidth, kScreenHeight);
  vx::platform::ClearDrawLog();  // a test sees only what its own tools drew
  ASSERT_EQ(OpenTouchDriver(), 1);
  controller = std::make_unique<vx::testing::ControllerFixture>(attachment_);
  // One report per millisecond keeps touches of 50 or 60 reports short.
  controller->firmware().SetReportPeriod(std::chrono::milliseconds(1));
  finger = std::make_unique<vx::testbed::VirtualPanel>(controller->firmware(), kScreenWidth, kScreenHeight);
  driver->assignPort(kDevice, controller->portName(), true);
  ASSERT_TRUE(driver->holdsPort(kDevice));
  RegisterClassOnce("VantrixTestReceiver", ReceiverProcedure);
  receiver_ = CreateWindowExA(0, "VantrixTestReceiver", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(receiver_, nullptr);
  g_notifications.clear();
}

// Tools go first, while their receiver and port still exist. Pumping then clears leftover messages
// that the next test would otherwise get, and the finger goes before the controller whose firmware
// it uses.
void ToolTest::TearDown() {
  CloseTools();
  // Null when SetUp stopped before creating it.
  if (receiver_ != nullptr) DestroyWindow(receiver_);
  PumpQueued();
  finger.reset();
  controller.reset();
  CloseTouchDriver();
}

void ToolTest::CloseTools() {
  for (const char* name : kToolClasses) {
    // Searches again after each closing, as several windows of a class may be open.
    for (HWND w = Tool(name); w != nullptr; w = Tool(name)) {
      SendMessageA(w, WM_CLOSE, 0, 0);
      // A window that survives WM_CLOSE would be found again and again, so it is destroyed
      // outright.
      if (IsWindow(w)) DestroyWindow(w);
    }
  }
}

namespace {

// Counts the touch reports and timer messages the pumps take.
void Count(const MSG& msg) {
  if (msg.message == WM_USER + 2) ++g_reportsDispatched;
  // The wParam of WM_TIMER is the timer's identifier.
  if (msg.message == WM_TIMER) ++g_timerMessages[msg.wParam];
}

}  // namespace

bool ToolTest::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  return vx::testing::PumpUntil(done, static_cast<DWORD>(timeoutMs), Count);
}

void ToolTest::PumpFor(int ms) { vx::testing::PumpFor(static_cast<DWORD>(ms), Count); }

// The condition holds from the start, so the pump ends once the queued messages are taken.
void ToolTest::PumpQueued() { vx::testing::PumpUntil([] { return true; }, 0, Count); }

// Works because posted messages are taken in the order of posting. Windows produces WM_TIMER and
// WM_PAINT only when no posted message waits, so the marker says nothing about those.
bool ToolTest::Settle() {
  const size_t before = g_markers;
  if (!PostMessageA(receiver_, kMarkerMessage, 0, 0)) return false;
  return vx::testing::PumpUntil([&] { return g_markers > before; }, vx::testing::kPumpTimeoutMs, Count);
}

const std::vector<WPARAM>& ToolTest::notifications() const { return g_notifications; }
void ToolTest::ClearNotifications() { g_notifications.clear(); }
int ToolTest::TimerMessages(UINT_PTR id) const { return g_timerMessages[id]; }
void ToolTest::ClearTimerMessages() { g_timerMessages.clear(); }

// Returns at once if a notification is already recorded, and gives the latest one. Call
// ClearNotifications between two runs in one test.
long ToolTest::WaitForNotification(int timeoutMs) {
  if (!PumpUntil([] { return !g_notifications.empty(); }, timeoutMs)) return -1;
  return static_cast<long>(g_notifications.back());
}

void ToolTest::Deliver(const std::function<void()>& send, size_t reports) {
  // Taken before sending, so only reports handled from here on count.
  const size_t before = g_reportsDispatched;
  send();
  PumpUntil([&] { return g_reportsDispatched >= before + reports; }, 5000);
}

void ToolTest::Touch(double x, double y, int reports) {
  // Lifting the finger sends one more report: a touch of 60 is complete after 61.
  Deliver([&] { finger->TouchAt(x, y, reports); }, static_cast<size_t>(reports) + 1);
}

void ToolTest::Hold(double x, double y, int reports) {
  Deliver([&] { finger->HoldAt(x, y, reports); }, static_cast<size_t>(reports));
}

void ToolTest::Ticks(HWND window, UINT_PTR id, int count) {
  KillTimer(window, id);
  // A tick may close the window, as the pivot test's thirtieth does, so this is checked before
  // each post. Pumping after each one has the ticks handled singly.
  for (int i = 0; i < count && IsWindow(window); ++i) {
    PostMessageA(window, WM_TIMER, id, 0);
    PumpQueued();
  }
}

MouseModeStandIn::MouseModeStandIn(bool visible) {
  RegisterClassOnce("MOUSEMODEWINDOW", MouseModeProcedure);
  window_ = CreateWindowExA(0, "MOUSEMODEWINDOW", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  // WS_POPUP without WS_VISIBLE creates the window hidden, so it stays hidden unless shown here.
  if (visible) ShowWindow(window_, SW_SHOW);
}

MouseModeStandIn::~MouseModeStandIn() { DestroyWindow(window_); }

void ExpectCoversTheScreen(HWND window) {
  RECT r;
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_TRUE(GetWindowRect(window, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  // A RECT's right and bottom lie one past the last pixel, hence 1024 and 768 rather than 1023 and
  // 767.
  EXPECT_EQ(r.right, kScreenWidth);
  EXPECT_EQ(r.bottom, kScreenHeight);
}

COLORREF Pixel(int x, int y) { return vx::platform::GetScreenPixel(x, y); }

}  // namespace vx::screen_test
