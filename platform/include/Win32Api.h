// The one header through which the library reaches the operating system.
// On Windows it is the toolchain's <windows.h>; elsewhere the platform library's
// Win32 subset with the same names, types and values.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winioctl.h>
#include <process.h>
#else
#include "win32/api.h"
#include "win32/types.h"
#endif
