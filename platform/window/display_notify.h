// The platform's side of the display seam (platform/display.h): window and
// drawing code report changes here; the installed sink, if any, hears of them.
#pragma once

#include "win32/types.h"

namespace vx::platform::display {

void NotifyWindowsChanged();
void NotifyPixelsChanged(const RECT& area);

}  // namespace vx::platform::display
