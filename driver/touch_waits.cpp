// Touch event waits and mouse data. The two waits are the library's only
// overlapped requests: the call holds its thread until the driver completes the
// request, which signals the caller's event.
#include <cstring>

#include "Vantrix.h"
#include "driver/control_codes.h"
#include "driver/driver_channel.h"
#include "driver/driver_request.h"
#include "framework/export_fence.h"

namespace {

int BlockingWait(DWORD code, HANDLE event) {
  // Without an event nothing could tell this call that the driver completed the
  // request: the wait on it would fail at once and leave the request pending
  // on a record that no longer exists. Refused before anything is sent.
  if (event == nullptr) return 0;
  OVERLAPPED overlapped;
  std::memset(&overlapped, 0, sizeof overlapped);
  overlapped.hEvent = event;
  // A signal left over from before the call must not end this wait.
  ResetEvent(event);
  DWORD bytes = 0;
  if (DeviceIoControl(DriverChannel::Handle(), code, nullptr, 0, nullptr, 0, &bytes, &overlapped)) return 1;
  // Pending or failed: only the event can end the call now. The request's
  // final status is not read.
  return WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0 ? 1 : 0;
}

int StopWait(DWORD code) { return SendDriverValue(code, 0).succeeded ? 1 : 0; }

}  // namespace

VANTRIX_API int VANTRIX_CDECL BlockingWaitTouchEvent(uint32_t reserved, void* event) {
  return Guarded([&] {
    (void)reserved;
    return BlockingWait(kIoctlBlockingWaitTouchEvent, event);
  });
}

VANTRIX_API int VANTRIX_CDECL StopBlockingWait(void) {
  return Guarded([&] { return StopWait(kIoctlStopBlockingWait); });
}

VANTRIX_API int VANTRIX_CDECL BlockingWaitTouchPointEvent(uint32_t reserved, void* event) {
  return Guarded([&] {
    (void)reserved;
    return BlockingWait(kIoctlBlockingWaitTouchPoint, event);
  });
}

VANTRIX_API int VANTRIX_CDECL StopBlockingWaitPoint(void) {
  return Guarded([&] { return StopWait(kIoctlStopBlockingWaitPoint); });
}

// The caller's own count receives the byte count; it is written only when the
// request succeeds, and never says more than the caller's buffer holds.
VANTRIX_API int VANTRIX_CDECL ReadMouseData(MouseData* buffer, uint32_t count, uint32_t* returned) {
  return Guarded([&] {
    const DWORD capacity = count * static_cast<DWORD>(sizeof(MouseData));
    if (!DeviceIoControl(DriverChannel::Handle(), kIoctlReadMouseData, &count, sizeof count, buffer, capacity,
                         reinterpret_cast<LPDWORD>(returned), nullptr))
      return 0;
    if (returned != nullptr && *returned > capacity) *returned = capacity;
    return 1;
  });
}
