// What the demo reads off the virtual screen: where a tool drew its current
// target, where the draw test started its strokes, and pictures of the screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Win32Api.h"
#include "testbed/panel/virtual_panel.h"

namespace demo {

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

// Writes the screen to DIRECTORY/NAME; false when it cannot be written.
bool SaveScreen(const std::string& directory, const std::string& name);

}  // namespace demo
