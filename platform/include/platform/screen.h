// Size of the virtual screen: what GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN)
// report, what maximised windows cover and what the framebuffer holds.
#pragma once

#include "win32/types.h"

namespace vx::platform {

// Default 1024 x 768. Sizes below 1 x 1 are refused (false).
bool SetScreenSize(int width, int height);
SIZE GetScreenSize();

}  // namespace vx::platform
