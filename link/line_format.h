// The controller's serial line format: 8 data bits, no parity, one stop bit,
// no handshake and DTR/RTS off, at the given speed. The library's ports and
// the Linux daemon set the line the same way.
#pragma once

#include "Win32Api.h"

inline void SetControllerLineFormat(HANDLE port, DWORD baudRate) {
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  GetCommState(port, &dcb);
  dcb.BaudRate = baudRate;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fParity = 0;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = 0;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  SetCommState(port, &dcb);
}
