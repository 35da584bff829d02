// Device-control codes of the touch driver's control device.
//
// Each is the driver's device type 0x8000 with its function number, buffered,
// any access: 0x80000000 plus four times the function number.
#pragma once

#include "Win32Api.h"

// The driver's code for FUNCTION.
constexpr DWORD DriverIoctl(DWORD function) { return CTL_CODE(0x8000u, function, METHOD_BUFFERED, FILE_ANY_ACCESS); }

// Port hand-over
constexpr DWORD kIoctlDisconnectCommPort = DriverIoctl(0x100);
constexpr DWORD kIoctlReconnectCommPort = DriverIoctl(0x101);
constexpr DWORD kIoctlAssignCommPortName = DriverIoctl(0x102);
constexpr DWORD kIoctlGetConnectedCommPort = DriverIoctl(0x109);
constexpr DWORD kIoctlGetConnectCommPortNameLength = DriverIoctl(0x110);
// Panel parameters
constexpr DWORD kIoctlSetDevicePanelParameter = DriverIoctl(0x103);
constexpr DWORD kIoctlGetDevicePanelParameter = DriverIoctl(0x104);
// Device instances
constexpr DWORD kIoctlCreateDeviceInstance = DriverIoctl(0x107);
constexpr DWORD kIoctlDeleteDeviceInstance = DriverIoctl(0x108);
constexpr DWORD kIoctlAddPnPDeviceInstance = DriverIoctl(0x111);
constexpr DWORD kIoctlRemovePnPDeviceInstance = DriverIoctl(0x112);
// Touch settings
constexpr DWORD kIoctlSwapAxis = DriverIoctl(0x115);
constexpr DWORD kIoctlEnable25Cal = DriverIoctl(0x116);
constexpr DWORD kIoctlSetTouchMouseMode = DriverIoctl(0x120);
constexpr DWORD kIoctlGetTouchMouseMode = DriverIoctl(0x121);
constexpr DWORD kIoctlSetTouchLanguageId = DriverIoctl(0x122);
constexpr DWORD kIoctlGetTouchLanguageId = DriverIoctl(0x123);
constexpr DWORD kIoctlBeep = DriverIoctl(0x124);
constexpr DWORD kIoctlGetTouchFilterCoeff = DriverIoctl(0x125);
constexpr DWORD kIoctlGetTouchRotation = DriverIoctl(0x126);
constexpr DWORD kIoctlSetTouchRotation = DriverIoctl(0x127);
constexpr DWORD kIoctlGetTouchBoundCoeff = DriverIoctl(0x139);
// Monitors and sound
constexpr DWORD kIoctlSetMultiMonitor = DriverIoctl(0x128);
constexpr DWORD kIoctlGetMultiMonitor = DriverIoctl(0x129);
constexpr DWORD kIoctlSetMonitorRect = DriverIoctl(0x130);
constexpr DWORD kIoctlSetVirtualDesktopRect = DriverIoctl(0x131);
constexpr DWORD kIoctlSetSoundInfo = DriverIoctl(0x136);
constexpr DWORD kIoctlGetSoundInfo = DriverIoctl(0x137);
// Waits and mouse data
constexpr DWORD kIoctlStopBlockingWait = DriverIoctl(0x117);
constexpr DWORD kIoctlBlockingWaitTouchEvent = DriverIoctl(0x119);
constexpr DWORD kIoctlBlockingWaitTouchPoint = DriverIoctl(0x133);
constexpr DWORD kIoctlStopBlockingWaitPoint = DriverIoctl(0x134);
constexpr DWORD kIoctlReadMouseData = DriverIoctl(0x135);

static_assert(kIoctlDisconnectCommPort == 0x80000400u && kIoctlGetTouchBoundCoeff == 0x800004E4u,
              "codes span 0x80000400 to 0x800004E4");
