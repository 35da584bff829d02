// Request and response: one packet out, the answer recognised by its letter.
#include <cstring>

#include "link/frame_assembler.h"
#include "link/port.h"
#include "link/scoped_lock.h"

namespace {

constexpr DWORD kProbeWait = 1500;
constexpr DWORD kTextWait = 2000;
constexpr DWORD kFourWait = 3000;
constexpr DWORD kStatusWait = 60000;
constexpr DWORD kBytesWait = 2000;

}  // namespace

template <typename Copy>
BOOL CPort::Exchange(const BYTE* packet, DWORD size, BYTE awaited, DWORD timeout, Copy copy) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return FALSE;
  HANDLE previousEvent = nullptr;
  BYTE previousCommand = 0;
  {
    ScopedLock held(lock);
    previousEvent = responseEvent;
    previousCommand = awaitedCommand;
    awaitedCommand = awaited;
    responseEvent = event;
  }

  DWORD written = 0;
  Write(packet, size, &written);  // a failed write simply ends in the time-out
  const bool answered = WaitForSingleObject(event, timeout) == WAIT_OBJECT_0;

  {
    ScopedLock held(lock);
    responseEvent = previousEvent;
    awaitedCommand = previousCommand;
    if (answered) copy();
  }
  // An answer found under the lock before the restore may still be setting
  // EVENT: it is closed only once the reader is done with it.
  while (!answered && responseSetting == event) Sleep(0);
  CloseHandle(event);
  return answered ? TRUE : FALSE;
}

BOOL CPort::Probe() {
  if (portHandle == nullptr) return FALSE;
  const BYTE packet[] = {kPacketStart, 0x01, 'A'};
  return Exchange(packet, sizeof packet, 'A', kProbeWait, [] {});
}

BOOL CPort::QueryText(BYTE command, BYTE answer, CString* text) {
  const BYTE packet[] = {kPacketStart, 0x01, command};
  return Exchange(packet, sizeof packet, answer, kTextWait, [&] { *text = responseText; });
}

BOOL CPort::QueryFour(BYTE command, BYTE answer, BYTE* destination, DWORD* capacity) {
  const BYTE packet[] = {kPacketStart, 0x01, command};
  return Exchange(packet, sizeof packet, answer, kFourWait, [&] {
    // L is at least 1, as the framing drops empty packets, so L - 1 is the payload size: for L = 5
    // a capacity of 4 passes.
    if (responseLength - 1 > *capacity) {
      *capacity = 0;
    } else {
      std::memcpy(destination, responseBytes, 4);
      *capacity = responseLength;
    }
  });
}

BOOL CPort::QueryStatus(BYTE command, BYTE answer, BYTE* status) {
  // The trailing zero follows the packet: its length byte counts the letter only.
  const BYTE packet[] = {kPacketStart, 0x01, command, 0x00};
  // An answer without payload leaves an empty text, whose terminator gives status 0.
  return Exchange(packet, sizeof packet, answer, kStatusWait,
                  [&] { *status = static_cast<BYTE>(static_cast<const char*>(responseText)[0]); });
}

BOOL CPort::QueryBytes(BYTE command, BYTE answer, BYTE argument, BYTE* destination, DWORD* capacity) {
  const BYTE packet[] = {kPacketStart, 0x02, command, argument};
  return Exchange(packet, sizeof packet, answer, kBytesWait, [&] {
    // Here the terminating zero counts too: L = 5 needs a capacity of 5.
    if (responseLength > *capacity) {
      *capacity = 0;
    } else {
      std::memcpy(destination, responseBytes, responseLength);
      *capacity = responseLength;
    }
  });
}

BOOL CPort::WriteParameter(BYTE index, WORD value, DWORD timeout) {
  // Length 4 covers letter, index and value, low byte first: 0x1234 goes out as 0x34, 0x12.
  const BYTE packet[] = {kPacketStart, 0x04, 'B', index, LOBYTE(value), HIBYTE(value)};
  return Exchange(packet, sizeof packet, 'X', timeout, [] {});
}

BOOL WriteEepromWord(CPort* port, BYTE index, WORD value, DWORD timeout) {
  return port->WriteParameter(index, value, timeout);
}
