// A controller on the PS/2 auxiliary port, reached through the package's
// private device with four device-control requests: hand out a context (512),
// take it back (513), fetch received bytes without blocking (514), send bytes
// (515). The framing, requests and notifications are CPort's.
#pragma once

#include "link/port.h"

class CPS2Port : public CPort {
  DECLARE_DYNAMIC(CPS2Port)

 public:
  static constexpr DWORD kRequestOpenContext = 512;
  static constexpr DWORD kRequestCloseContext = 513;
  static constexpr DWORD kRequestRead = 514;
  static constexpr DWORD kRequestWrite = 515;

  explicit CPS2Port(const char* portName);
  // Closes while this class's Stop is still in force, so the context is given
  // back exactly once.
  ~CPS2Port() override;

  // CPort's stop, then the context back (513); its result, or 0 when not open.
  BOOL Stop() override;
  BOOL Open() override;
  // 1 when the device is open, else 0.
  BOOL Configure() override;
  BOOL Write(const BYTE* bytes, DWORD count, DWORD* written) override;
  // Polls: 1 with the bytes pending, or 0 after a 5 ms pause when none are.
  BOOL Read(BYTE* buffer, DWORD count, DWORD* received, HANDLE completionEvent) override;

  DWORD Context() const { return ps2Context; }

 private:
  DWORD ps2Context;
};
