// DeviceIoControl, ReadFile, WriteFile, GetOverlappedResult and CancelIo.
//
// Each operation becomes an IoRequest submitted to the handle's device. Without
// an OVERLAPPED the call waits for the completion. With one, the record is set
// to pending and the call returns ERROR_IO_PENDING unless the device completed
// the request inside Submit; the completion fills the record and signals its
// event either way. A synchronous device control that the device answers at
// once (Device::ControlAtOnce) makes no request. CancelIo cancels the
// outstanding requests of the handle that the calling thread issued, as Win32
// does; closing the handle cancels all.
#include <memory>

#include "kernel/events.h"
#include "kernel/file_object.h"
#include "kernel/handle_table.h"
#include "kernel/io_request.h"
#include "win32/api.h"

namespace vx::platform::kernel {
namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL Report(DWORD error, DWORD bytes, LPDWORD bytesOut) {
  if (error != ERROR_SUCCESS) return Fail(error);
  if (bytesOut != nullptr) *bytesOut = bytes;
  return TRUE;
}

// GetOverlappedResult's report: the count is given whether the request
// succeeded or not.
BOOL ReportOverlapped(DWORD error, DWORD bytes, LPDWORD bytesOut) {
  if (bytesOut != nullptr) *bytesOut = bytes;
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// The result a record holds once its request completed.
BOOL ReportRecord(ULONG_PTR status, const OVERLAPPED& overlapped, LPDWORD bytesOut) {
  return ReportOverlapped(static_cast<DWORD>(status), static_cast<DWORD>(overlapped.InternalHigh), bytesOut);
}

// The OVERLAPPED's event; the low bit of hEvent is a flag on Win32, not part
// of the handle.
bool LookupCompletionEvent(LPOVERLAPPED overlapped, std::shared_ptr<EventObject>* event) {
  if (overlapped == nullptr || overlapped->hEvent == nullptr) return true;
  HANDLE handle = reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(overlapped->hEvent) & ~uintptr_t{1});
  *event = LookupHandleAs<EventObject>(handle, ObjectKind::Event);
  return *event != nullptr;
}

BOOL SubmitToFile(const std::shared_ptr<FileObject>& file, IoRequestSetup setup, LPDWORD bytesOut) {
  std::shared_ptr<EventObject> completionEvent;
  if (!LookupCompletionEvent(setup.overlapped, &completionEvent)) return Fail(ERROR_INVALID_HANDLE);

  setup.thread = GetCurrentThreadId();
  const bool overlapped = setup.overlapped != nullptr;
  // Alive until Submit: the request holds it until it completes, which it
  // cannot before its device has it.
  EventObject* event = completionEvent.get();
  const std::shared_ptr<FileRequests>& requests = file->requests();
  std::shared_ptr<IoRequestImpl> made = MakeIoRequest(requests, setup, std::move(completionEvent));
  if (!requests->Admit(made)) return Fail(ERROR_INVALID_HANDLE);  // closed meanwhile
  if (event != nullptr) event->Reset();

  // Moved to the device's pointer type rather than copied; alive in it.
  IoRequestImpl* request = made.get();
  const IoRequestPtr submitted = std::move(made);
  file->device()->Submit(submitted);

  if (overlapped && !request->completed()) return Fail(ERROR_IO_PENDING);
  requests->WaitCompleted(*request);
  return Report(request->error(), request->bytes(), bytesOut);
}

BOOL SubmitRequest(HANDLE handle, IoRequestSetup setup, LPDWORD bytesOut) {
  auto file = LookupHandleAs<FileObject>(handle, ObjectKind::File);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  return SubmitToFile(file, setup, bytesOut);
}

// A synchronous device control: answered at once by a device that takes it
// so (a polled device, asked hundreds of times a second), else a request.
BOOL ControlSynchronously(HANDLE handle, IoRequestSetup setup, LPDWORD bytesOut) {
  auto file = LookupHandleAs<FileObject>(handle, ObjectKind::File);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  ControlCall call;
  call.code = setup.code;
  call.input = setup.input;
  call.inputSize = setup.inputSize;
  call.output = setup.output;
  call.outputSize = setup.outputSize;
  DWORD error = ERROR_SUCCESS;
  DWORD bytes = 0;
  switch (file->ControlAtOnce(call, &error, &bytes)) {
    case FileObject::AtOnce::Answered:
      return Report(error, ReportedCount(IoRequest::Kind::Control, bytes, call.inputSize, call.outputSize),
                    bytesOut);
    case FileObject::AtOnce::Closing: return Fail(ERROR_INVALID_HANDLE);
    case FileObject::AtOnce::Declined: break;
  }
  return SubmitToFile(file, setup, bytesOut);
}

// ReadFile (into READ_INTO) and WriteFile (from WRITE_FROM): the count starts
// at zero, and a missing buffer fails unless no byte is to move.
BOOL SubmitTransfer(HANDLE handle, IoRequest::Kind kind, void* readInto, const void* writeFrom, DWORD size,
                    LPDWORD bytesOut, LPOVERLAPPED overlapped) {
  if (bytesOut != nullptr) *bytesOut = 0;
  const bool read = kind == IoRequest::Kind::Read;
  if ((read ? readInto : writeFrom) == nullptr && size != 0) return Fail(ERROR_INVALID_PARAMETER);
  IoRequestSetup setup;
  setup.kind = kind;
  setup.output = readInto;
  setup.outputSize = read ? size : 0;
  setup.input = writeFrom;
  setup.inputSize = read ? 0 : size;
  setup.overlapped = overlapped;
  return SubmitRequest(handle, setup, bytesOut);
}

}  // namespace
}  // namespace vx::platform::kernel

using namespace vx::platform;
using namespace vx::platform::kernel;

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                            LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped) {
  IoRequestSetup setup;
  setup.kind = IoRequest::Kind::Control;
  setup.code = dwIoControlCode;
  setup.input = lpInBuffer;
  setup.inputSize = lpInBuffer != nullptr ? nInBufferSize : 0;
  setup.output = lpOutBuffer;
  setup.outputSize = lpOutBuffer != nullptr ? nOutBufferSize : 0;
  setup.overlapped = lpOverlapped;
  if (lpOverlapped == nullptr) return ControlSynchronously(hDevice, setup, lpBytesReturned);
  return SubmitRequest(hDevice, setup, lpBytesReturned);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  return SubmitTransfer(hFile, IoRequest::Kind::Read, lpBuffer, nullptr, nNumberOfBytesToRead, lpNumberOfBytesRead,
                        lpOverlapped);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  return SubmitTransfer(hFile, IoRequest::Kind::Write, nullptr, lpBuffer, nNumberOfBytesToWrite,
                        lpNumberOfBytesWritten, lpOverlapped);
}

BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred,
                                BOOL bWait) {
  // As on Win32, a record that is no longer pending holds the result, and the
  // handle is not looked at; a completed request has left the outstanding list.
  if (lpOverlapped != nullptr) {
    const ULONG_PTR status = RecordStatus(*lpOverlapped);
    if (status != STATUS_PENDING) return ReportRecord(status, *lpOverlapped, lpNumberOfBytesTransferred);
  }
  auto file = LookupHandleAs<FileObject>(hFile, ObjectKind::File);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (lpOverlapped == nullptr) return Fail(ERROR_INVALID_PARAMETER);

  std::shared_ptr<IoRequestImpl> request = file->requests()->FindOutstanding(lpOverlapped);
  if (!request) {
    // Completed meanwhile, or never issued on this handle.
    const ULONG_PTR status = RecordStatus(*lpOverlapped);
    if (status == STATUS_PENDING) return Fail(ERROR_IO_INCOMPLETE);
    return ReportRecord(status, *lpOverlapped, lpNumberOfBytesTransferred);
  }
  // The wait is on the request itself, so it needs no event in the record.
  if (!bWait && !request->completed()) return Fail(ERROR_IO_INCOMPLETE);
  file->requests()->WaitCompleted(*request);
  return ReportOverlapped(request->error(), request->bytes(), lpNumberOfBytesTransferred);
}

BOOL WINAPI CancelIo(HANDLE hFile) {
  auto file = LookupHandleAs<FileObject>(hFile, ObjectKind::File);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  file->CancelIssuedBy(GetCurrentThreadId());
  return TRUE;
}
