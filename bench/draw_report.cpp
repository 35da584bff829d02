// The draw test's work per touch report, as its report handler does it: the
// smoothing, the calibration, rotation and scaling, then a window DC, a 2-pixel
// pen and the line segment from the last point, drawn into the virtual screen.
#include <cstdio>
#include <vector>

#include "figures_util.h"
#include "platform/screen.h"
#include "screen/draw_test_geometry.h"
#include "screen/stroke_smoothing.h"
#include "screen/tool_drawing.h"

namespace {

constexpr int kReports = 200000;

PanelRecord Panel() {
  PanelRecord panel{};
  panel.fourPointCorners = {{{130 * 32, 95 * 32}, {1930 * 32, 110 * 32}, {1950 * 32, 1960 * 32}, {90 * 32, 1940 * 32}}};
  return panel;
}

}  // namespace

int main() {
  vx::platform::SetScreenSize(1024, 768);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "VantrixFiguresDraw";
  RegisterClassExA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);

  const auto panel = Panel();
  const PanelMapping mapping(panel);
  const EdgeStretch stretch = {5, 5, 5, 5};
  const FilterCoefficients filter = {1, 2, 3, 4, 8, 1, 64, 1};
  SmoothingState smoothing;
  RECT client;
  GetClientRect(window, &client);
  int lastX = -1, lastY = -1;

  const auto start = vx::figures::Clock::now();
  for (int i = 0; i < kReports; ++i) {
    // Strokes of 500 reports, a few raw units apart, as a moving finger gives.
    const bool touching = i % 500 != 499;
    int32_t x = (200 + (i % 500) * 3) * 32, y = (300 + (i % 500) * 2 + (i / 500) % 400) * 32;
    SmoothPoint(smoothing, filter, touching, x, y);
    const POINT p = ToClient(mapping.Calibrated({x, y}, stretch), 0, client);
    const ScopedWindowDc dc(window, ScopedWindowDc::Area::Window);
    if (lastX != -1) {
      ScopedPen pen(dc.get(), 2, RGB(255, 255, 0));
      Line(dc.get(), lastX, lastY, p.x, p.y);
    }
    lastX = touching ? p.x : -1;
    lastY = touching ? p.y : -1;
  }
  const double us = vx::figures::Microseconds(vx::figures::Clock::now() - start) / kReports;
  DestroyWindow(window);
  std::printf("machine: %s\n", vx::figures::MachineLine().c_str());
  std::printf("draw test work per report (smoothing, calibration, window DC, pen, segment): %.2f us\n", us);
  return 0;
}
