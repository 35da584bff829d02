#include "screen_reading.h"

#include "platform/framebuffer.h"

namespace demo {

std::optional<POINT> CurrentTarget(HWND window) {
  std::optional<POINT> found;
  for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog()) {
    if (r.call == "LineTo" && r.hwnd == window && r.penWidth == 2 && r.penColor == RGB(255, 255, 0) &&
        r.args.size() == 4 && r.args[0] != r.args[2] && r.args[1] != r.args[3]) {
      found = POINT{(r.args[0] + r.args[2]) / 2, (r.args[1] + r.args[3]) / 2};
    }
  }
  return found;
}

std::vector<POINT> StrokeStarts(HWND window) {
  std::vector<POINT> starts;
  for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog()) {
    // The horizontal bar of a start cross runs from (x - 5, y) to (x + 5, y).
    if (r.call == "LineTo" && r.hwnd == window && r.penColor == RGB(0, 255, 0) && r.args.size() == 4 &&
        r.args[1] == r.args[3] && r.args[2] - r.args[0] == 10) {
      starts.push_back(POINT{r.args[0] + 5, r.args[1]});
    }
  }
  return starts;
}

void TraceFingerPath(const std::vector<vx::testbed::ScreenPoint>& path) {
  if (path.size() < 2) return;
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, static_cast<int>(path[0].x), static_cast<int>(path[0].y), nullptr);
  for (size_t i = 1; i < path.size(); ++i) LineTo(dc, static_cast<int>(path[i].x), static_cast<int>(path[i].y));
  SelectObject(dc, previous);
  DeleteObject(pen);
  ReleaseDC(nullptr, dc);
}

bool SaveScreen(const std::string& directory, const std::string& name) {
  return vx::platform::WriteScreenPng(directory + "/" + name);
}

}  // namespace demo
