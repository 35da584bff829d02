// Serial state calls, forwarded to the handle's device.
#include <memory>

#include "kernel/file_object.h"
#include "kernel/handle_table.h"
#include "win32/api.h"

namespace {

using vx::platform::Device;
using vx::platform::kernel::FileObject;
using vx::platform::kernel::LookupHandleAs;
using vx::platform::kernel::ObjectKind;

// Shared path of the five calls below. CALL gets the device and returns a Win32 error code, which
// becomes the BOOL result and, on failure, the last error.
template <class Call>
BOOL ForwardToDevice(HANDLE handle, const void* record, Call call) {
  auto file = LookupHandleAs<FileObject>(handle, ObjectKind::File);
  // The order matters: a bad handle is reported even when the record is null too, and CALL runs
  // only after both checks, so the lambdas may dereference their record.
  DWORD error = !file ? ERROR_INVALID_HANDLE : record == nullptr ? ERROR_INVALID_PARAMETER : call(*file->device());
  if (error == ERROR_SUCCESS) return TRUE;
  SetLastError(error);
  return FALSE;
}

// Points to itself, which gives a non-null value that passes the record check; it is only
// compared, never read.
const void* kNoRecord = &kNoRecord;  // for calls that take no record

}  // namespace

BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB) {
  return ForwardToDevice(hFile, lpDCB, [&](Device& device) { return device.GetCommState(lpDCB); });
}

BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB) {
  return ForwardToDevice(hFile, lpDCB, [&](Device& device) { return device.SetCommState(*lpDCB); });
}

BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  return ForwardToDevice(hFile, lpCommTimeouts, [&](Device& device) { return device.GetCommTimeouts(lpCommTimeouts); });
}

BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  return ForwardToDevice(hFile, lpCommTimeouts,
                         [&](Device& device) { return device.SetCommTimeouts(*lpCommTimeouts); });
}

BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags) {
  return ForwardToDevice(hFile, kNoRecord, [&](Device& device) { return device.PurgeComm(dwFlags); });
}
