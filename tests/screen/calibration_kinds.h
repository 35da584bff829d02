// The two calibration windows as tests drive them: class, targets, where the
// crosses stand, how to start one.
#pragma once

#include <string>

#include "Vantrix.h"
#include "Win32Api.h"
#include "screen/device_panel_parameter.h"
#include "tool_fixture.h"

namespace vx::screen_test {

struct CalibrationKind {
  const char* name;
  const char* className;
  int targets;
  double crossDivisor;  // of the crosses' positions
  int(VANTRIX_STDCALL* start)(void*, const char*, int32_t, int32_t, void*, uint32_t);

  PanelPoint Target(int k) const {
    return targets == 4 ? CornerTarget(k) : GridTarget(k);
  }
  // Centre of target K's cross on the screen.
  POINT Cross(int k) const {
    const PanelPoint t = Target(k);
    return {static_cast<LONG>(t.x * (kScreenWidth / crossDivisor)),
            kScreenHeight - static_cast<LONG>(t.y * (kScreenHeight / crossDivisor))};
  }
  // Where the target itself lies, between pixels: an ideal panel reports the
  // target's own calibrated coordinates there.
  vx::testbed::ScreenPoint Exact(int k) const {
    const PanelPoint t = Target(k);
    return {t.x * kScreenWidth / 2048.0, kScreenHeight - t.y * kScreenHeight / 2048.0};
  }
};

inline const CalibrationKind kFourPoint{"FourPoint", "Calibration4Points", 4, 2047.0, Do4PtsCalibration};
inline const CalibrationKind kGrid{"Grid", "Calibration25Points", 25, 2048.0, Do25PtsCalibration};

inline std::string KindName(const ::testing::TestParamInfo<const CalibrationKind*>& info) {
  return info.param->name;
}

}  // namespace vx::screen_test
