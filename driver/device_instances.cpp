// The driver's device instances.
#include <cstring>

#include "Vantrix.h"
#include "driver/control_codes.h"
#include "driver/driver_channel.h"
#include "driver/driver_request.h"
#include "framework/export_fence.h"

VANTRIX_API int VANTRIX_STDCALL CreateDeviceInstance(const char* name) {
  return Guarded([&] {
    if (!DriverChannel::IsOpen()) return 0;
    int32_t instance = 0;
    DriverReply reply = SendDriverRequest(kIoctlCreateDeviceInstance, name, static_cast<DWORD>(std::strlen(name)) + 1,
                                          &instance, sizeof instance);
    return reply.bytes == sizeof instance ? instance : -1;
  });
}

VANTRIX_API int VANTRIX_STDCALL DeleteDeviceInstance(int32_t deviceInstance) {
  return Guarded([&] { return SendValueWhenOpen(kIoctlDeleteDeviceInstance, static_cast<DWORD>(deviceInstance)); });
}

// CODE is the caller's own: the library sends it as it stands.
VANTRIX_API int VANTRIX_STDCALL QueryNumbersOfInstances(uint32_t code) {
  return Guarded([&] {
    if (!DriverChannel::IsOpen()) return 0;
    int32_t count = 0;
    DriverReply reply = SendDriverRequest(code, nullptr, 0, &count, sizeof count);
    return reply.bytes == sizeof count ? count : 0;
  });
}

// The channel is not tested: a closed channel's request fails and returns nothing.
VANTRIX_API int VANTRIX_STDCALL EnumerateInstances(void* buffer, uint32_t size, uint32_t code) {
  return Guarded([&] {
    if (buffer == nullptr) return 0;
    DriverReply reply = SendDriverRequest(code, nullptr, 0, buffer, size);
    return reply.bytes != 0 ? 1 : 0;
  });
}

// The reply goes straight into the caller's variable, which is not cleared first.
VANTRIX_API int VANTRIX_STDCALL AddPnPDeviceInstance(const void* record, uint32_t size, int32_t* deviceInstance) {
  return Guarded([&] {
    if (!DriverChannel::IsOpen() || record == nullptr) return 0;
    SendDriverRequest(kIoctlAddPnPDeviceInstance, record, size, deviceInstance, sizeof *deviceInstance);
    return *deviceInstance != 0 ? 1 : 0;
  });
}

VANTRIX_API int VANTRIX_STDCALL RemovePnPDeviceInstance(int32_t deviceInstance) {
  return Guarded([&] {
    const int sent = SendValueWhenOpen(kIoctlRemovePnPDeviceInstance, static_cast<DWORD>(deviceInstance));
    // Instance 0 is sent too, and reported as a failure.
    return sent == 1 && deviceInstance != 0 ? 1 : 0;
  });
}
