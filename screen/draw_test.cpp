// The draw test: every touch report smoothed, calibrated, rotated and drawn as
// connected segments on a full-screen grid with two buttons, "CLEAR" and "QUIT".
#include <cstring>
#include <new>

#include "Vantrix.h"
#include "screen/draw_test_geometry.h"
#include "screen/mouse_mode_window.h"
#include "screen/screen_tool.h"
#include "screen/stroke_smoothing.h"
#include "screen/tool_drawing.h"
#include "screen/tool_launch.h"
#include "screen/tool_window_messages.h"

namespace {

constexpr COLORREF kBackground = RGB(56, 191, 199);
constexpr COLORREF kButton = RGB(91, 130, 200);
constexpr UINT_PTR kIdleTimerId = 0;
constexpr UINT kIdleTimerPeriod = 100;
// The tick handler compares before it counts, so the 202nd tick since the last report posts the
// close: about 20 s when the idle timer alone is ticking.
constexpr int kIdleLimit = 200;

struct DrawTestState : ToolData {
  // The last drawn point in client pixels; -1 means that no stroke is in progress, so the next
  // report starts one instead of joining a segment.
  int32_t lastX = -1;
  int32_t lastY = -1;
  // Set when a press begins inside the button's cell and cleared by the next release anywhere, so
  // a button acts only when press and release both fall in it.
  int32_t clearArmed = 0;
  int32_t quitArmed = 0;
  SmoothingState smoothing;
};

// Shared by every draw-test window; all zeros until the driver fills them.
FilterCoefficients g_filter;
::BoundCoefficients g_bound;
int g_idleTicks = 0;
MouseModeWindow g_mouseMode;

EdgeStretch Stretch() { return {g_bound.lowXPercent, g_bound.highXPercent, g_bound.highYPercent, g_bound.lowYPercent}; }

DrawTestState* StateOf(ScreenTool* tool) { return tool != nullptr ? tool->data<DrawTestState>() : nullptr; }

RECT ClientOf(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return r;
}

// Start and end marks of a stroke: a 1-pixel plus sign.
void DrawMark(HDC dc, int x, int y, COLORREF colour) {
  ScopedPen pen(dc, 1, colour);
  Line(dc, x - 5, y, x + 5, y);
  Line(dc, x, y - 5, x, y + 5);
}

void FillButton(HDC dc, DrawCell cell, const RECT& client, const char* label) {
  RECT r = CellBounds(cell, client);
  {
    ScopedBrush brush(dc, kButton);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
  }
  DrawTextA(dc, label, static_cast<int>(std::strlen(label)), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  const RECT c = ClientOf(window);
  // DrawTextA fills the space behind the letters with the background colour, so it has to match
  // the button.
  SetBkColor(dc, kButton);
  SetTextColor(dc, kWhite);
  {
    // Order matters: this rectangle covers the whole client area, old strokes included, so buttons
    // and grid have to follow it.
    ScopedBrush background(dc, kBackground);
    Rectangle(dc, c.left, c.top, c.right, c.bottom);
  }
  FillButton(dc, DrawCell::Clear, c, "CLEAR");
  FillButton(dc, DrawCell::Quit, c, "QUIT");
  {
    ScopedPen pen(dc, 1, kWhite);
    const double w = c.right - c.left, h = c.bottom - c.top;
    for (int i = 1; i <= 7; ++i) {
      // Seven lines cut each axis into eight; rows count from the bottom. In a 1024 x 768 client
      // area i = 3 gives x = 384 and y = 768 - 288 = 480.
      const int x = Trunc(c.left + i * w / 8);
      const int y = Trunc(c.bottom - i * h / 8);
      Line(dc, x, c.top, x, c.bottom);
      Line(dc, c.left, y, c.right, y);
    }
  }
  EndPaint(window, &ps);
}

// The release of a stroke or of the left button at (x, y) in the two cells.
void ReleaseInCells(HWND window, DrawTestState& s, const RECT& client, int x, int y) {
  // No background erase is asked for, since Paint refills the whole area. A press in CLEAR
  // released in QUIT does neither: the first test fails on the cell, the second on quitArmed.
  if (InsideCell(DrawCell::Clear, client, x, y) && s.clearArmed != 0) InvalidateRect(window, nullptr, FALSE);
  s.clearArmed = 0;
  if (InsideCell(DrawCell::Quit, client, x, y) && s.quitArmed != 0) PostMessageA(window, WM_CLOSE, 0, 0);
  s.quitArmed = 0;
}

void Arm(DrawTestState& s, const RECT& client, int x, int y) {
  if (InsideCell(DrawCell::Clear, client, x, y)) s.clearArmed = 1;
  if (InsideCell(DrawCell::Quit, client, x, y)) s.quitArmed = 1;
}

void Report(HWND window, WPARAM wParam, LPARAM lParam) {
  g_idleTicks = 0;
  ScreenTool* tool = ScreenTool::Of(window);
  DrawTestState* s = StateOf(tool);
  if (s == nullptr) return;
  const bool touching = wParam != 0;
  int32_t x = LOWORD(lParam), y = HIWORD(lParam);
  // Smoothing works on the reported values, before calibration and rotation turn them into client
  // pixels, and is told of releases too.
  SmoothPoint(s->smoothing, g_filter, touching, x, y);
  const RECT client = ClientOf(window);
  const POINT p = ToClient(tool->mapping.Calibrated({x, y}, Stretch()), tool->rotation, client);

  const ScopedWindowDc windowDc(window, ScopedWindowDc::Area::Window);
  const HDC dc = windowDc.get();
  // A release draws its segment as well, so the line reaches the red end mark.
  if (s->lastX != -1 && s->lastY != -1) {
    ScopedPen pen(dc, 2, kYellow);
    Line(dc, s->lastX, s->lastY, p.x, p.y);
  }
  if (touching) {
    // Only the first touching report of a stroke can arm a button; sliding into a cell later does
    // not.
    if (s->lastX == -1 || s->lastY == -1) {
      DrawMark(dc, p.x, p.y, kGreen);
      Arm(*s, client, p.x, p.y);
    }
    s->lastX = p.x;
    s->lastY = p.y;
  } else {
    ReleaseInCells(window, *s, client, p.x, p.y);
    // InvalidateRect only queues a repaint, so after CLEAR this mark is drawn first and then wiped
    // with the rest.
    DrawMark(dc, p.x, p.y, kRed);
    s->lastX = s->lastY = -1;
  }
}

void Mouse(HWND window, UINT message, LPARAM lParam) {
  DrawTestState* s = StateOf(ScreenTool::Of(window));
  if (s == nullptr) return;
  const RECT client = ClientOf(window);
  // Mouse positions are already client pixels, so they skip smoothing and mapping; they share the
  // armed flags with strokes.
  const int x = LOWORD(lParam), y = HIWORD(lParam);
  if (message == WM_LBUTTONDOWN) {
    Arm(*s, client, x, y);
  } else {
    ReleaseInCells(window, *s, client, x, y);
  }
}

// The end of the test, from WM_CLOSE or from a window destroyed without it.
void End(HWND window) {
  if (ScreenTool* tool = ScreenTool::Of(window)) {
    tool->NotifyCaller(0, false);
    tool->DetachPort();
    ScreenTool::DestroyLinked(window);  // frees the state, closes the port, hands it back
  }
  g_mouseMode.ShowIfHidden();
}

LRESULT CALLBACK DrawTestProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HandleCommonToolMessage(window, message, wParam)) return 0;
  switch (message) {
    case WM_CREATE:
      g_mouseMode.HideIfVisible();
      g_idleTicks = 0;
      SetTimer(window, kIdleTimerId, kIdleTimerPeriod, nullptr);
      // Read at each creation, so a new test picks up coefficients changed since the last one.
      GetTouchFilterCoeff(&g_filter);
      GetTouchBoundCoeff(&g_bound);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_TOOL_REPORT:
      Report(window, wParam, lParam);
      return 0;
    case WM_TIMER:  // both timers count
      if (g_idleTicks > kIdleLimit) PostMessageA(window, WM_CLOSE, 0, 0);
      g_idleTicks += 1;
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      Mouse(window, message, lParam);
      return 0;
    case WM_RBUTTONDOWN:
      PostMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      End(window);
      return DefWindowProcA(window, WM_CLOSE, wParam, lParam);
    case WM_DESTROY:
      if (ScreenTool::Of(window) != nullptr) End(window);  // destroyed without WM_CLOSE
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

ToolData* NewDrawTestState() { return new (std::nothrow) DrawTestState(); }

// No start message is asked for: the procedure has no case for WM_TOOL_START and sets its timer in
// WM_CREATE.
const ToolKind kTool = {kDrawTestClass, DrawTestProcedure, NewDrawTestState, /*postsStart=*/false};

}  // namespace

VANTRIX_API int VANTRIX_STDCALL DoDrawTest(void* instance, const char* portName, int32_t device, int32_t pnpPort,
                                           void* notifyWindow, uint32_t notifyMessage) {
  return LaunchScreenTool(kTool, {instance, portName, device, pnpPort, notifyWindow, notifyMessage});
}
