// Class lookup for window creation and FindWindowA.
#pragma once

#include "window/window_state.h"

namespace vx::platform::window {

// With the lock held: the class named NAME (text, any letter case, or an atom)
// registered for INSTANCE. With ANYINSTANCE, a class of that name registered by
// another module is taken when INSTANCE has none.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name, HINSTANCE instance, bool anyInstance);

}  // namespace vx::platform::window
