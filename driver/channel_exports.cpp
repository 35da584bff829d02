// Library and driver channel: open, close, state, and the rotation setting.
#include "Vantrix.h"
#include "driver/control_codes.h"
#include "driver/driver_channel.h"
#include "driver/driver_request.h"
#include "framework/export_fence.h"
#include "screen/whole_rotation.h"

VANTRIX_API int VANTRIX_STDCALL OpenTouchDriver(void) {
  return Guarded([&] { return DriverChannel::Open(); });
}

VANTRIX_API int VANTRIX_STDCALL CloseTouchDriver(void) {
  return Guarded([&] { return DriverChannel::Close(); });
}

VANTRIX_API int VANTRIX_STDCALL IsDriverOpen(void) {
  return Guarded([&] { return DriverChannel::IsOpen() ? 1 : 0; });
}

namespace {
DriverReply RequestRotation(DWORD& reply) {
  return SendDriverRequest(kIoctlGetTouchRotation, nullptr, 0, &reply, sizeof reply);
}

// The pivot test's read: the whole value or nothing.
bool ReadWholeTouchRotation(uint32_t& rotation) {
  if (!DriverChannel::IsOpen()) return false;
  DWORD reply = 0;
  const DriverReply answer = RequestRotation(reply);
  if (!answer.succeeded || answer.bytes != sizeof reply) return false;
  rotation = reply;
  return true;
}
// Supplied before any export can run: it is set while the library's static
// objects are made.
const WholeRotationRead g_suppliedRotationRead = SupplyWholeRotationRead(&ReadWholeTouchRotation);
}  // namespace

VANTRIX_API int VANTRIX_CDECL GetTouchRotation(uint32_t* rotation) {
  return Guarded([&] {
    if (rotation == nullptr || !DriverChannel::IsOpen()) return 0;
    DWORD reply = 0;
    RequestRotation(reply);
    // Stored without a look at the byte count: a short reply leaves the rest 0.
    *rotation = reply;
    return 1;
  });
}

VANTRIX_API int VANTRIX_CDECL SetTouchRotation(uint32_t rotation) {
  return Guarded([&] { return SendValueWhenOpen(kIoctlSetTouchRotation, rotation); });
}
