// Handing a controller's port over between the driver and the library, and the
// name of the port the driver has connected for a device.
#include <cstring>
#include <memory>
#include <new>

#include "Vantrix.h"
#include "driver/control_codes.h"
#include "driver/driver_channel.h"
#include "driver/driver_request.h"
#include "framework/export_fence.h"

VANTRIX_API int VANTRIX_STDCALL DisConnectCommPort(int32_t device) {
  return Guarded([&] { return SendValueWhenOpen(kIoctlDisconnectCommPort, static_cast<DWORD>(device)); });
}

VANTRIX_API int VANTRIX_STDCALL ReConnectCommPort(int32_t device) {
  return Guarded([&] { return SendValueWhenOpen(kIoctlReconnectCommPort, static_cast<DWORD>(device)); });
}

// Sends a CommPortNameRecord: device, L (the name's length with its NUL), the
// name and its NUL, then 4 spare bytes; L + 12 bytes in all.
VANTRIX_API int VANTRIX_STDCALL AssignCommPortName(int32_t device, const char* name) {
  return Guarded([&] {
    const DWORD length = static_cast<DWORD>(std::strlen(name)) + 1;
    if (!DriverChannel::IsOpen()) return 0;
    const DWORD recordSize = length + 12;
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[recordSize]());
    if (record == nullptr) return 0;
    std::memcpy(record.get(), &device, 4);
    std::memcpy(record.get() + 4, &length, 4);
    std::memcpy(record.get() + 8, name, length);
    SendDriverRequest(kIoctlAssignCommPortName, record.get(), recordSize, nullptr, 0);
    return 1;
  });
}

VANTRIX_API int VANTRIX_STDCALL GetConnectCommPortNameLength(int32_t device) {
  return Guarded([&] {
    if (!DriverChannel::IsOpen()) return 0;
    int32_t length = 0;
    DriverReply reply = SendDriverRequest(kIoctlGetConnectCommPortNameLength, &device, 4, &length, sizeof length);
    return reply.bytes == sizeof length ? length : -1;
  });
}

VANTRIX_API int VANTRIX_STDCALL GetConnectedCommPort(int32_t device, char* buffer, uint32_t size) {
  return Guarded([&] {
    if (!DriverChannel::IsOpen()) return 0;
    DriverReply reply = SendDriverRequest(kIoctlGetConnectedCommPort, &device, 4, buffer, size);
    // Terminate the text when there is room; a failed request leaves it empty.
    if (reply.bytes < size) buffer[reply.bytes] = '\0';
    return 1;
  });
}
