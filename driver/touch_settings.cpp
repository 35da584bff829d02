// Touch settings: axis and 25-point switches, mouse mode, coefficients,
// language and the driver's beep.
#include <cstring>

#include "Vantrix.h"
#include "driver/control_codes.h"
#include "driver/driver_channel.h"
#include "driver/driver_request.h"
#include "framework/export_fence.h"

namespace {

int SendValuePair(DWORD code, int32_t first, int32_t second) {
  if (!DriverChannel::IsOpen()) return 0;
  const int32_t pair[2] = {first, second};
  SendDriverRequest(code, pair, sizeof pair, nullptr, 0);
  return 1;
}

// Receives a fixed-size record into a zeroed buffer of the library's own and
// copies all of it, so bytes the driver did not send arrive as 0 rather than
// as whatever the stack held.
template <class Record>
int ReceiveWholeRecord(DWORD code, Record* record) {
  if (record == nullptr || !DriverChannel::IsOpen()) return 0;
  Record reply;
  std::memset(&reply, 0, sizeof reply);
  SendDriverRequest(code, nullptr, 0, &reply, sizeof reply);
  std::memcpy(record, &reply, sizeof reply);
  return 1;
}

constexpr FilterCoefficients kDefaultFilter = {4, 4, 4, 12, 36, 1, 256, 1};

}  // namespace

VANTRIX_API int VANTRIX_CDECL SwapAxis(int32_t first, int32_t second) {
  return Guarded([&] { return SendValuePair(kIoctlSwapAxis, first, second); });
}

VANTRIX_API int VANTRIX_CDECL Enable25Cal(int32_t first, int32_t second) {
  return Guarded([&] { return SendValuePair(kIoctlEnable25Cal, first, second); });
}

VANTRIX_API int VANTRIX_CDECL SetTouchMouseMode(const TouchMouseMode* record) {
  return Guarded([&] {
    if (record == nullptr || !DriverChannel::IsOpen()) return 0;
    SendDriverRequest(kIoctlSetTouchMouseMode, record, sizeof *record, nullptr, 0);
    return 1;
  });
}

VANTRIX_API int VANTRIX_CDECL GetTouchMouseMode(TouchMouseMode* record) {
  return Guarded([&] { return ReceiveWholeRecord(kIoctlGetTouchMouseMode, record); });
}

// The driver has no such request: nothing is sent.
VANTRIX_API int VANTRIX_CDECL SetTouchBoundCoeff(const BoundCoefficients* record) {
  return Guarded([&] {
    (void)record;
    return 0;
  });
}

VANTRIX_API int VANTRIX_CDECL GetTouchBoundCoeff(BoundCoefficients* record) {
  return Guarded([&] { return ReceiveWholeRecord(kIoctlGetTouchBoundCoeff, record); });
}

// Anything but a full reply gives the defaults.
VANTRIX_API int VANTRIX_CDECL GetTouchFilterCoeff(FilterCoefficients* record) {
  return Guarded([&] {
    if (record == nullptr || !DriverChannel::IsOpen()) return 0;
    FilterCoefficients reply = {};
    DriverReply sent = SendDriverRequest(kIoctlGetTouchFilterCoeff, nullptr, 0, &reply, sizeof reply);
    *record = sent.bytes == sizeof reply ? reply : kDefaultFilter;
    return 1;
  });
}

VANTRIX_API int VANTRIX_CDECL GetTouchLanguageID(void) {
  return Guarded([&] {
    if (!DriverChannel::IsOpen()) return 0;
    int32_t language = 0;
    SendDriverRequest(kIoctlGetTouchLanguageId, nullptr, 0, &language, sizeof language);
    return language;
  });
}

VANTRIX_API void VANTRIX_CDECL SetTouchLanguageID(uint32_t language) {
  GuardedCall([&] { SendValueWhenOpen(kIoctlSetTouchLanguageId, language); });
}

VANTRIX_API void VANTRIX_CDECL WIN9XBeep(void) {
  GuardedCall([&] {
    if (!DriverChannel::IsOpen()) return;
    SendDriverRequest(kIoctlBeep, nullptr, 0, nullptr, 0);
  });
}
