// A working port's touch report as its notification message carries it:
// wParam non-zero while the finger touches, lParam the position scaled by 32,
// x in the low word and y in the high word.
#pragma once

#include "Win32Api.h"

namespace vx::tools {

struct TouchReportMessage {
  bool touching;
  int x;  // raw 11-bit coordinates
  int y;
};

inline TouchReportMessage UnpackTouchReport(WPARAM wParam, LPARAM lParam) {
  const auto packed = static_cast<DWORD>(lParam);
  return {wParam != 0, static_cast<int>(packed & 0xFFFF) / 32, static_cast<int>(packed >> 16) / 32};
}

}  // namespace vx::tools
