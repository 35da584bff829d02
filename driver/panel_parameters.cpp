// The driver's per-device panel record.
#include "Vantrix.h"
#include "driver/control_codes.h"
#include "driver/driver_channel.h"
#include "driver/driver_request.h"
#include "framework/export_fence.h"

namespace {
constexpr DWORD kRecordSize = 300;
static_assert(sizeof(DevicePanelParameter) == kRecordSize, "the driver exchanges 300 bytes");
}  // namespace

// Sends the record's leading device index and receives the whole record over it.
VANTRIX_API int VANTRIX_STDCALL GetDevicePanelParameter(DevicePanelParameter* record) {
  return Guarded([&] {
    if (record == nullptr || !DriverChannel::IsOpen()) return 0;
    DriverReply reply = SendDriverRequest(kIoctlGetDevicePanelParameter, record, 4, record, kRecordSize);
    return reply.bytes == kRecordSize ? 1 : 0;
  });
}

// The driver reports 300 as its byte count when it has taken the record.
VANTRIX_API int VANTRIX_STDCALL SetDevicePanelParameter(const DevicePanelParameter* record) {
  return Guarded([&] {
    if (record == nullptr || !DriverChannel::IsOpen()) return 0;
    DriverReply reply = SendDriverRequest(kIoctlSetDevicePanelParameter, record, kRecordSize, nullptr, 0);
    return reply.bytes == kRecordSize ? 1 : 0;
  });
}
