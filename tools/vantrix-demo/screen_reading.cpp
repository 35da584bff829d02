/*
 * Reads the tools' screens back from the log of drawing calls and draws the demo's own marks over
 * them. CurrentTarget and StrokeStarts know a tool's marks by pen, colour and line shape alone, so
 * a change in how a tool draws must be matched here. The marks go onto the whole screen through
 * GetDC(nullptr), and SaveScreen writes what the screen shows at that moment, so they have to be
 * drawn before it is called.
 */
#include "screen_reading.h"

#include "platform/framebuffer.h"
#include "steps.h"

namespace vx::demo {

std::optional<POINT> CurrentTarget(HWND window) {
  std::optional<POINT> found;
  for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog()) {
    if (r.call == "LineTo" && r.hwnd == window && r.penWidth == 2 && r.penColor == RGB(255, 255, 0) &&
        r.args.size() == 4 && r.args[0] != r.args[2] && r.args[1] != r.args[3]) {
      // The target is the middle of the line: (90, 40) to (110, 60) gives (100, 50). A later match
      // replaces an earlier one, so the target drawn last wins.
      found = POINT{(r.args[0] + r.args[2]) / 2, (r.args[1] + r.args[3]) / 2};
    }
  }
  return found;
}

// The starts come in the order they were drawn, and a cross drawn twice is listed twice.
std::vector<POINT> StrokeStarts(HWND window) {
  std::vector<POINT> starts;
  for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog()) {
    // The horizontal bar of a start cross runs from (x - 5, y) to (x + 5, y).
    if (r.call == "LineTo" && r.hwnd == window && r.penColor == RGB(0, 255, 0) && r.args.size() == 4 &&
        r.args[1] == r.args[3] && r.args[2] - r.args[0] == 10) {
      // A bar from (95, 50) to (105, 50) gives the start (100, 50).
      starts.push_back(POINT{r.args[0] + 5, r.args[1]});
    }
  }
  return starts;
}

void TraceFingerPath(const std::vector<vx::testbed::ScreenPoint>& path) {
  // A single point makes no line.
  if (path.size() < 2) return;
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, static_cast<int>(path[0].x), static_cast<int>(path[0].y), nullptr);
  for (size_t i = 1; i < path.size(); ++i) LineTo(dc, static_cast<int>(path[i].x), static_cast<int>(path[i].y));
  // The old pen goes back first, because a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, previous);
  DeleteObject(pen);
  ReleaseDC(nullptr, dc);
}

namespace {

// A pen of COLOR selected into DC while the object lives.
class SelectedPen {
 public:
  // Members are initialised in the order they are declared, so pen_ has to stay ahead of
  // previous_, whose initialiser selects it.
  SelectedPen(HDC dc, int width, COLORREF color)
      : dc_(dc), pen_(CreatePen(PS_SOLID, width, color)), previous_(SelectObject(dc, pen_)) {}
  ~SelectedPen() {
    SelectObject(dc_, previous_);
    DeleteObject(pen_);
  }
  SelectedPen(const SelectedPen&) = delete;
  SelectedPen& operator=(const SelectedPen&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ previous_;
};

constexpr COLORREF kFingerColour = RGB(0, 0, 0);
constexpr COLORREF kReportColour = RGB(220, 0, 0);
constexpr int kRing = 6;
constexpr int kCross = 4;

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

void Ring(HDC dc, int x, int y) {
  SelectedPen pen(dc, 2, kFingerColour);
  // Start and end of the arc are the same point, which makes GDI draw the full ellipse. The + 1 is
  // there because the right and bottom edges of the bounding box are not part of the figure.
  Arc(dc, x - kRing, y - kRing, x + kRing + 1, y + kRing + 1, x + kRing, y, x + kRing, y);
}

void Cross(HDC dc, int x, int y) {
  SelectedPen pen(dc, 2, kReportColour);
  // LineTo leaves out its end point, so the line aims one pixel further: around x = 100 it runs
  // from 96 to 105 and last paints 104.
  Line(dc, x - kCross, y - kCross, x + kCross + 1, y + kCross + 1);
  Line(dc, x - kCross, y + kCross, x + kCross + 1, y - kCross - 1);
}

void Text(HDC dc, int x, int y, const std::string& text) { TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size())); }

}  // namespace

void DrawTestTouches(const std::vector<TestTouch>& touches, int errorScale, double mean, double worst) {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return;
  for (const TestTouch& t : touches) {
    const int x = static_cast<int>(t.finger.x), y = static_cast<int>(t.finger.y);
    {
      SelectedPen pen(dc, 1, kReportColour);
      // Only the line is stretched, the cross stays where the report landed: finger at 100, report
      // at 103 and a scale of 5 draw a line to 115. The braces end this pen's life before Ring and
      // Cross select their own.
      Line(dc, x, y, x + (t.report.x - x) * errorScale, y + (t.report.y - y) * errorScale);
    }
    Ring(dc, x, y);
    Cross(dc, t.report.x, t.report.y);
  }

  // The legend, between the draw test's two buttons.
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // Multiplied before dividing, so that integer division does not give 0. On 1024 x 768 the box
  // runs from 307 to 716 and starts at 583; it is 88 high, five lines of 16 and 8 to spare.
  const int left = width * 30 / 100, top = height * 76 / 100, right = width * 70 / 100, line = 16;
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  const RECT box{left, top, right, top + 5 * line + 8};
  FillRect(dc, &box, white);
  DeleteObject(white);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  const int textAt = left + 28;
  Ring(dc, left + 12, top + 4 + line / 2);
  Text(dc, textAt, top + 4, "where the finger touched");
  Cross(dc, left + 12, top + 4 + line + line / 2);
  Text(dc, textAt, top + 4 + line, "where its report landed (the tool's start mark)");
  {
    SelectedPen pen(dc, 1, kReportColour);
    // The sample is stretched like the error lines, 50 pixels at a scale of 5, and the text beside
    // it starts 8 pixels after its end.
    Line(dc, left + 4, top + 4 + 2 * line + line / 2, left + 4 + 10 * errorScale, top + 4 + 2 * line + line / 2);
  }
  Text(dc, left + 12 + 10 * errorScale, top + 4 + 2 * line, Format("10 px of error (errors drawn %dx)", errorScale));
  Text(dc, textAt, top + 4 + 3 * line, Format("%zu test touches", touches.size()));
  Text(dc, textAt, top + 4 + 4 * line, Format("error: %.1f px mean, %.1f px worst", mean, worst));
  ReleaseDC(nullptr, dc);
}

bool SaveScreen(const std::string& directory, const std::string& name) {
  return vx::platform::WriteScreenPng(directory + "/" + name);
}

}  // namespace vx::demo
