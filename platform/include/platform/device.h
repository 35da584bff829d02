// Devices of the platform's device namespace ("\\.\NAME").
//
// A device receives every operation on its open handles as an IoRequest and
// completes each exactly once, at once or later, from any thread. The platform
// turns that into Win32 semantics: a synchronous call waits for the completion;
// an overlapped call returns ERROR_IO_PENDING, and the completion fills the
// OVERLAPPED record and signals its event. CancelIo and CloseHandle cancel the
// handle's outstanding requests; a device must then complete them promptly,
// normally with ERROR_OPERATION_ABORTED.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "win32/types.h"

namespace vx::platform {

class WaitDriver;

class IoRequest {
 public:
  enum class Kind { Read, Write, Control };

  virtual ~IoRequest() = default;

  virtual Kind kind() const = 0;
  // Control only: the device-control code.
  virtual DWORD code() const = 0;
  // Write: the bytes to write. Control: the input buffer.
  virtual const void* input() const = 0;
  virtual DWORD inputSize() const = 0;
  // Read: the buffer to fill. Control: the output buffer (may be null).
  // Valid until the request is completed, and not after.
  virtual void* output() const = 0;
  virtual DWORD outputSize() const = 0;
  // True when the caller passed an OVERLAPPED record.
  virtual bool overlapped() const = 0;

  // Completes the request: error is a Win32 error code (ERROR_SUCCESS for
  // success), bytes the transfer count. Only the first call has an effect.
  virtual void Complete(DWORD error, DWORD bytes) = 0;
  virtual bool completed() const = 0;

  // Cancellation. A device that keeps a request pending installs a routine that
  // the platform calls (once, on any thread, without platform locks held) when
  // the request is cancelled; the routine must lead to Complete() soon. If the
  // request was already cancelled when the routine is installed, it runs at once.
  // While the routine runs, the request and the device it was submitted to are
  // alive (the platform cancels through the open handle, which holds the device).
  virtual void SetCancelRoutine(std::function<void()> routine) = 0;
  virtual bool cancelled() const = 0;

  // A device that keeps the request pending may offer the work it waits on to
  // the threads that wait for the request (see the platform's WaitDriver); the
  // offer lapses when the request completes. Requests may ignore it.
  virtual void OfferWaitDriver(const std::shared_ptr<WaitDriver>& driver) { (void)driver; }
};

using IoRequestPtr = std::shared_ptr<IoRequest>;

// A synchronous DeviceIoControl as the caller made it.
struct ControlCall {
  DWORD code = 0;
  const void* input = nullptr;  // null when inputSize is 0
  DWORD inputSize = 0;
  void* output = nullptr;  // null when outputSize is 0
  DWORD outputSize = 0;
};

// The call a device control request carries, for a device that answers both
// ways with one function.
inline ControlCall ControlCallOf(const IoRequest& request) {
  ControlCall call;
  call.code = request.code();
  call.input = request.input();
  call.inputSize = request.inputSize();
  call.output = request.output();
  call.outputSize = request.outputSize();
  return call;
}

// What an open asked for, given to Device::Open.
struct OpenParameters {
  std::string name;  // the name as the caller spelled it, without "\\.\"
  DWORD access = 0;
  DWORD shareMode = 0;
  DWORD flags = 0;  // dwFlagsAndAttributes
};

class Device {
 public:
  virtual ~Device() = default;

  // Called by CreateFileA before the handle exists. Returns ERROR_SUCCESS, or the
  // error that CreateFileA then reports. The platform has already enforced
  // exclusivity (share mode 0) before calling this.
  virtual DWORD Open(const OpenParameters& parameters) {
    (void)parameters;
    return ERROR_SUCCESS;
  }
  // Called when the last handle of an open is closed, after its outstanding
  // requests were cancelled and completed.
  virtual void Close() {}

  // Every ReadFile, WriteFile and DeviceIoControl on a handle of this device,
  // except the synchronous device controls that ControlAtOnce takes.
  virtual void Submit(const IoRequestPtr& request) = 0;

  // A synchronous DeviceIoControl that the device answers on the caller's
  // thread, with no request made for it: returns true with the result in
  // *ERROR and *BYTES (capped as a request's count would be), or false to have
  // it submitted as a request. The handle's close waits for the call to end
  // before the device is closed. By default every call is submitted.
  virtual bool ControlAtOnce(const ControlCall& call, DWORD* error, DWORD* bytes) {
    (void)call;
    (void)error;
    (void)bytes;
    return false;
  }

  // Serial state. Devices that are not serial ports keep the defaults, which
  // fail with ERROR_INVALID_FUNCTION as Win32 does for a non-serial handle.
  virtual DWORD GetCommState(DCB* dcb) {
    (void)dcb;
    return ERROR_INVALID_FUNCTION;
  }
  virtual DWORD SetCommState(const DCB& dcb) {
    (void)dcb;
    return ERROR_INVALID_FUNCTION;
  }
  virtual DWORD GetCommTimeouts(COMMTIMEOUTS* timeouts) {
    (void)timeouts;
    return ERROR_INVALID_FUNCTION;
  }
  virtual DWORD SetCommTimeouts(const COMMTIMEOUTS& timeouts) {
    (void)timeouts;
    return ERROR_INVALID_FUNCTION;
  }
  virtual DWORD PurgeComm(DWORD flags) {
    (void)flags;
    return ERROR_INVALID_FUNCTION;
  }
};

using DevicePtr = std::shared_ptr<Device>;

}  // namespace vx::platform
