#include "link/ps2_port.h"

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
  DeviceIoControl(portHandle, kRequestWrite, const_cast<BYTE*>(bytes), count, nullptr, 0, written, nullptr);
  return *written != 0 ? TRUE : FALSE;
}

BOOL CPS2Port::Read(BYTE* buffer, DWORD count, DWORD* received, HANDLE completionEvent) {
  (void)completionEvent;
  *received = 0;
  // The device copies what it has received into the buffer it is given.
  DeviceIoControl(portHandle, kRequestRead, buffer, count, nullptr, 0, received, nullptr);
  if (*received != 0) return TRUE;
  Sleep(kIdlePause);
  return FALSE;
}
