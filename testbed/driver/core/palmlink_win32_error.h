// The Win32 error a caller sees for the request core's status, for the drivers
// that complete requests in Win32 terms (the in-process driver, the daemon).
#pragma once

#include <cstdint>

#include "testbed/driver/core/palmlink_core.h"
#include "win32/types.h"

namespace vx::testbed {

inline uint32_t PalmlinkWin32Error(const PalmlinkOutcome& outcome) {
  constexpr uint32_t kFilenameExcedRange = 206;  // a name longer than the driver keeps
  switch (outcome.status) {
    case PALMLINK_OK: return ERROR_SUCCESS;
    case PALMLINK_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
    case PALMLINK_BUFFER_TOO_SMALL: return ERROR_INSUFFICIENT_BUFFER;
    case PALMLINK_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
    case PALMLINK_INVALID_FUNCTION: return ERROR_INVALID_FUNCTION;
    case PALMLINK_NO_RESOURCES: return ERROR_NOT_ENOUGH_MEMORY;
    case PALMLINK_NAME_TOO_LONG: return kFilenameExcedRange;
    default: return outcome.faultStatus != 0 ? outcome.faultStatus : static_cast<uint32_t>(ERROR_GEN_FAILURE);
  }
}

}  // namespace vx::testbed
