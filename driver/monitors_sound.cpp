// Monitor and sound settings. None of these tests the channel: a closed
// channel's request fails at once and the result rule applies to no reply.
#include "Vantrix.h"
#include "driver/control_codes.h"
#include "driver/driver_request.h"
#include "framework/export_fence.h"

VANTRIX_API int VANTRIX_STDCALL GetMultiMonitor(void) {
  return Guarded([&] {
    int32_t mode = 0;
    SendDriverRequest(kIoctlGetMultiMonitor, nullptr, 0, &mode, sizeof mode);
    return mode;
  });
}

VANTRIX_API int VANTRIX_STDCALL SetMultiMonitor(uint32_t mode) {
  return Guarded([&] { return static_cast<int>(SendDriverValue(kIoctlSetMultiMonitor, mode).bytes); });
}

VANTRIX_API int VANTRIX_STDCALL SetMonitorRect(const MonitorRect* record) {
  return Guarded([&] {
    return static_cast<int>(SendDriverRequest(kIoctlSetMonitorRect, record, sizeof *record, nullptr, 0).bytes);
  });
}

VANTRIX_API int VANTRIX_STDCALL SetVirtualDesktopRect(const VirtualDesktopRect* record) {
  return Guarded([&] {
    return static_cast<int>(SendDriverRequest(kIoctlSetVirtualDesktopRect, record, sizeof *record, nullptr, 0).bytes);
  });
}

VANTRIX_API int VANTRIX_STDCALL SetSoundInfo(const SoundInfo* record) {
  return Guarded([&] {
    SendDriverRequest(kIoctlSetSoundInfo, record, sizeof *record, nullptr, 0);
    return 1;
  });
}

// The reply goes straight into the caller's record; anything but a full reply
// gives the defaults.
VANTRIX_API int VANTRIX_STDCALL GetSoundInfo(SoundInfo* record) {
  return Guarded([&] {
    DriverReply reply = SendDriverRequest(kIoctlGetSoundInfo, nullptr, 0, record, sizeof *record);
    if (reply.bytes == sizeof *record) return 1;
    record->second = 50;
    record->first = 500;
    return 0;
  });
}
