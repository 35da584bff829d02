// What the demo reads off the virtual screen: where a tool drew its current
// target, where the draw test started its strokes, and pictures of the screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Win32Api.h"
#include "testbed/panel/virtual_panel.h"

namespace vx::demo {

// Centre of the last yellow cross (two 2-pixel diagonals) drawn on WINDOW since
// the draw log was last cleared: the calibration windows' current target, the
// pivot test's mark.
std::optional<POINT> CurrentTarget(HWND window);

// Centres of the green start crosses the draw test drew on WINDOW since the draw
// log was last cleared.
std::vector<POINT> StrokeStarts(HWND window);

// Draws PATH over everything on the screen as a thin black line: where the
// finger went, to compare with what a tool drew.
void TraceFingerPath(const std::vector<vx::testbed::ScreenPoint>& path);

// One test touch of the draw test: where the finger touched, and where the
// report landed (the start mark the tool drew for it).
struct TestTouch {
  vx::testbed::ScreenPoint finger;
  POINT report;
};

// Draws the test touches over everything on the screen: a black ring where the
// finger touched, a red cross where its report landed, between them the error
// drawn ERRORSCALE times longer; and a legend with that scale, a bar of 10 px
// of error, and MEAN and WORST, in pixels.
void DrawTestTouches(const std::vector<TestTouch>& touches, int errorScale, double mean, double worst);

// Writes the screen to DIRECTORY/NAME; false when it cannot be written.
bool SaveScreen(const std::string& directory, const std::string& name);

}  // namespace vx::demo
