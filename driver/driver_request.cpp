/*
 * Funnels the synchronous requests into one DeviceIoControl call, which reads the channel's handle
 * anew each time.
 */
#include "driver/driver_request.h"

#include "driver/driver_channel.h"

DriverReply SendDriverRequest(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize) {
  DriverReply reply;
  reply.succeeded = DeviceIoControl(DriverChannel::Handle(), code, const_cast<void*>(input), inputSize, output,
                                    outputSize, &reply.bytes, nullptr);
  return reply;
}

DriverReply SendDriverValue(DWORD code, DWORD value) {
  return SendDriverRequest(code, &value, sizeof value, nullptr, 0);
}

int SendValueWhenOpen(DWORD code, DWORD value) {
  if (!DriverChannel::IsOpen()) return 0;
  // The reply is dropped, so a 1 from here means sent, not accepted by the driver.
  SendDriverValue(code, value);
  return 1;
}
