// Device-control codes of the touch driver's control device.
//
// Each is the driver's device type 0x8000 with its function number, buffered,
// any access: 0x80000000 plus four times the function number.
#pragma once

#include "Win32Api.h"

namespace driver_code {

constexpr DWORD FromFunction(DWORD function) { return CTL_CODE(0x8000u, function, METHOD_BUFFERED, FILE_ANY_ACCESS); }

// Port hand-over
constexpr DWORD kDisconnectCommPort = FromFunction(0x100);
constexpr DWORD kReconnectCommPort = FromFunction(0x101);
constexpr DWORD kAssignCommPortName = FromFunction(0x102);
constexpr DWORD kGetConnectedCommPort = FromFunction(0x109);
constexpr DWORD kGetConnectCommPortNameLength = FromFunction(0x110);
// Panel parameters
constexpr DWORD kSetDevicePanelParameter = FromFunction(0x103);
constexpr DWORD kGetDevicePanelParameter = FromFunction(0x104);
// Device instances
constexpr DWORD kCreateDeviceInstance = FromFunction(0x107);
constexpr DWORD kDeleteDeviceInstance = FromFunction(0x108);
constexpr DWORD kAddPnPDeviceInstance = FromFunction(0x111);
constexpr DWORD kRemovePnPDeviceInstance = FromFunction(0x112);
// Touch settings
constexpr DWORD kSwapAxis = FromFunction(0x115);
constexpr DWORD kEnable25Cal = FromFunction(0x116);
constexpr DWORD kSetTouchMouseMode = FromFunction(0x120);
constexpr DWORD kGetTouchMouseMode = FromFunction(0x121);
constexpr DWORD kSetTouchLanguageId = FromFunction(0x122);
constexpr DWORD kGetTouchLanguageId = FromFunction(0x123);
constexpr DWORD kBeep = FromFunction(0x124);
constexpr DWORD kGetTouchFilterCoeff = FromFunction(0x125);
constexpr DWORD kGetTouchRotation = FromFunction(0x126);
constexpr DWORD kSetTouchRotation = FromFunction(0x127);
constexpr DWORD kGetTouchBoundCoeff = FromFunction(0x139);
// Monitors and sound
constexpr DWORD kSetMultiMonitor = FromFunction(0x128);
constexpr DWORD kGetMultiMonitor = FromFunction(0x129);
constexpr DWORD kSetMonitorRect = FromFunction(0x130);
constexpr DWORD kSetVirtualDesktopRect = FromFunction(0x131);
constexpr DWORD kSetSoundInfo = FromFunction(0x136);
constexpr DWORD kGetSoundInfo = FromFunction(0x137);
// Waits and mouse data
constexpr DWORD kStopBlockingWait = FromFunction(0x117);
constexpr DWORD kBlockingWaitTouchEvent = FromFunction(0x119);
constexpr DWORD kBlockingWaitTouchPoint = FromFunction(0x133);
constexpr DWORD kStopBlockingWaitPoint = FromFunction(0x134);
constexpr DWORD kReadMouseData = FromFunction(0x135);

static_assert(kDisconnectCommPort == 0x80000400u && kGetTouchBoundCoeff == 0x800004E4u,
              "codes span 0x80000400 to 0x800004E4");

}  // namespace driver_code
