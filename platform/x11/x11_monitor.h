// The primary monitor's place on the X screen, from RandR when the server has
// it, else the whole screen.
#pragma once

#include <xcb/xcb.h>

#include "win32/types.h"

namespace vx::platform::x11 {

RECT PrimaryMonitor(xcb_connection_t* connection, const xcb_screen_t* screen);

}  // namespace vx::platform::x11
