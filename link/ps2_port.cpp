#include "link/ps2_port.h"

#include <vector>

IMPLEMENT_DYNAMIC(CPS2Port, CPort)

namespace {

constexpr DWORD kIdlePause = 5;

}  // namespace

CPS2Port::CPS2Port(const char* name) : CPort(name, CBR_9600), ps2Context(0) {}

CPS2Port::~CPS2Port() { Close(); }

BOOL CPS2Port::Open() {
  CString path("\\\\.\\");
  path += portName;
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return FALSE;
  portHandle = h;
  DWORD returned = 0;
  DeviceIoControl(portHandle, kRequestOpenContext, nullptr, 0, &ps2Context, sizeof ps2Context, &returned,
                  nullptr);
  StartReader();
  return thread != nullptr;
}

BOOL CPS2Port::Configure() { return portHandle != nullptr ? TRUE : FALSE; }

BOOL CPS2Port::Stop() {
  CPort::Stop();
  if (portHandle == nullptr) return FALSE;
  DWORD returned = 0;
  return DeviceIoControl(portHandle, kRequestCloseContext, &ps2Context, sizeof ps2Context, nullptr, 0, &returned,
                         nullptr);
}

BOOL CPS2Port::Write(const BYTE* bytes, DWORD count, DWORD* written) {
  *written = 0;
  // The device reports the bytes it sent as the returned count. An output
  // buffer of that size is handed along so that the count can be returned
  // whatever the transfer method: never the caller's bytes, which may be
  // read-only.
  std::vector<BYTE> echo(count != 0 ? count : 1);
  DeviceIoControl(portHandle, kRequestWrite, const_cast<BYTE*>(bytes), count, echo.data(), count, written,
                  nullptr);
  return *written != 0 ? TRUE : FALSE;
}

BOOL CPS2Port::Read(BYTE* buffer, DWORD count, DWORD* received, HANDLE completionEvent) {
  (void)completionEvent;
  *received = 0;
  // The device copies what it has received into the buffer it is given; the
  // same buffer is named as output, so the count comes back whatever the
  // transfer method.
  DeviceIoControl(portHandle, kRequestRead, buffer, count, buffer, count, received, nullptr);
  if (*received != 0) return TRUE;
  Sleep(kIdlePause);
  return FALSE;
}
