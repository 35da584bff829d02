// The framework: the library's small class library on top of the Win32 API.
#pragma once

#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/extension_module.h"
#include "framework/module_state.h"
#include "framework/object.h"
#include "framework/win_app.h"
