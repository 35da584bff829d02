// Library and driver channel: open, close, state, and the rotation setting.
#include "Vantrix.h"
#include "driver/control_codes.h"
#include "driver/driver_channel.h"
#include "driver/driver_request.h"

VANTRIX_API int VANTRIX_STDCALL OpenTouchDriver(void) { return DriverChannel::Open(); }

VANTRIX_API int VANTRIX_STDCALL CloseTouchDriver(void) { return DriverChannel::Close(); }

VANTRIX_API int VANTRIX_STDCALL IsDriverOpen(void) { return DriverChannel::IsOpen() ? 1 : 0; }

VANTRIX_API int VANTRIX_CDECL GetTouchRotation(uint32_t* rotation) {
  if (rotation == nullptr || !DriverChannel::IsOpen()) return 0;
  DWORD reply = 0;
  SendDriverRequest(driver_code::kGetTouchRotation, nullptr, 0, &reply, sizeof reply);
  // Stored without a look at the byte count: a short reply leaves the rest 0.
  *rotation = reply;
  return 1;
}

VANTRIX_API int VANTRIX_CDECL SetTouchRotation(uint32_t rotation) {
  if (!DriverChannel::IsOpen()) return 0;
  SendDriverValue(driver_code::kSetTouchRotation, rotation);
  return 1;
}
