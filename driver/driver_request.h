// The common shape of a synchronous driver request: one DeviceIoControl on the
// channel's handle without an OVERLAPPED record. The byte count starts at 0, so
// a failed request counts as one that returned no bytes.
#pragma once

#include "Win32Api.h"

struct DriverReply {
  BOOL succeeded = FALSE;
  DWORD bytes = 0;
};

// Sends CODE on the channel as it stands (a closed channel's request fails at once).
DriverReply SendDriverRequest(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize);

// Request with a single 32-bit value as input and no reply buffer.
DriverReply SendDriverValue(DWORD code, DWORD value);

// SendDriverValue when the channel is open, whatever the driver answers: 1 then,
// 0 (nothing sent) when it is closed.
int SendValueWhenOpen(DWORD code, DWORD value);
