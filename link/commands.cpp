// Controller commands: presence, texts, threshold and gain, raw bytes and the
// two long procedures. Each opens its own port for the call.
#include "Vantrix.h"
#include "framework/export_fence.h"
#include "link/command_port.h"
#include "link/frame_assembler.h"

namespace {

// Milliseconds to keep the port open after a text query, before the destructor closes it.
constexpr DWORD kAfterText = 20;
constexpr DWORD kAfterSet = 100;

// The letter sent is also the letter expected back. A null text still runs the query, so the
// result tells whether the controller answered.
int QueryTextCommand(const char* name, int serialOnly, BYTE letter, VantrixString* text) {
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.open()) return 0;
    CString answer;
    const BOOL answered = port->QueryText(letter, letter, &answer);
    Sleep(kAfterText);
    // The caller's object has CString's layout: one pointer to counted text.
    if (answered && text != nullptr) *reinterpret_cast<CString*>(text) = answer;
    return answered ? 1 : 0;
  });
}

// Sends the bytes exactly as given, so the caller must supply the framing. The result is that of
// the write alone: no answer is read from the controller.
int SendCommand(const char* name, int serialOnly, const BYTE* bytes, DWORD count) {
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.open()) return 0;
    DWORD written = 0;
    const BOOL sent = port->Write(bytes, count, &written);
    Sleep(kAfterSet);
    return sent ? 1 : 0;
  });
}

// The second byte counts what follows it: the letter and four values make 5, for 7 bytes in all. A
// null pointer is refused before the port is opened.
int SetFourBytes(const char* name, int serialOnly, BYTE letter, const uint8_t* four) {
  if (four == nullptr) return 0;
  const BYTE packet[] = {kPacketStart, 0x05, letter, four[0], four[1], four[2], four[3]};
  return SendCommand(name, serialOnly, packet, sizeof packet);
}

// An answer with status zero gives 0, the same result as no answer or a port that did not open.
int LongProcedure(const char* name, int serialOnly, BYTE command, BYTE answer) {
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.open()) return 0;
    BYTE status = 0;
    return port->QueryStatus(command, answer, &status) && status != 0 ? 1 : 0;
  });
}

}  // namespace

VANTRIX_API int VANTRIX_STDCALL IsControllerOnCommPort(const char* name) {
  return Guarded([&] {
    // With serialOnly 0, the name "PS2AUX" is probed through a CPS2Port.
    CommandPort port(name, 0);
    return port.open() && port->Probe() ? 1 : 0;
  });
}

VANTRIX_API int VANTRIX_STDCALL GetFirmwareVersion(const char* name, int32_t serialOnly, VantrixString* text) {
  return QueryTextCommand(name, serialOnly, 'D', text);
}

VANTRIX_API int VANTRIX_STDCALL GetControllerModel(const char* name, int32_t serialOnly, VantrixString* text) {
  return QueryTextCommand(name, serialOnly, 'E', text);
}

VANTRIX_API int VANTRIX_STDCALL GetControllerType(const char* name, int32_t serialOnly, VantrixString* text) {
  return QueryTextCommand(name, serialOnly, 'F', text);
}

VANTRIX_API int VANTRIX_STDCALL ValidateThouchThreshold(const char* name, int32_t serialOnly,
                                                        uint8_t* destination) {
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.open()) return 0;
    BYTE answer[4] = {};
    // Goes in as the room in answer and comes back as the byte count, which bounds the copy below.
    DWORD capacity = sizeof answer;
    if (!port->QueryBytes('d', 'W', 0, answer, &capacity)) return 0;
    for (DWORD i = 0; destination != nullptr && i < capacity; ++i) destination[i] = answer[i];
    return 1;
  });
}

VANTRIX_API int VANTRIX_STDCALL GetThreshold(const char* name, int32_t serialOnly, uint8_t* destination) {
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.open()) return 0;
    BYTE answer[4] = {};
    DWORD capacity = sizeof answer;
    if (!port->QueryFour('M', 'H', answer, &capacity)) return 0;
    // All four bytes or none: an empty answer leaves destination untouched, yet the call still
    // returns 1.
    if (capacity != 0 && destination != nullptr) {
      for (int i = 0; i < 4; ++i) destination[i] = answer[i];
    }
    return 1;
  });
}

VANTRIX_API int VANTRIX_STDCALL GetEEPROM(const char* name, int32_t serialOnly, uint8_t index,
                                          uint8_t* destination) {
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.open()) return 0;
    // The answer is index, low, high and the zero: 4 bytes. The word is
    // delivered only when it is the one asked for.
    BYTE answer[32] = {};
    DWORD capacity = sizeof answer;
    if (!port->QueryBytes('C', 'C', index, answer, &capacity)) return 0;
    // Index 5 answered by 05 34 12 00 stores 34 then 12, low byte first, for the word 0x1234.
    // Another index or length leaves destination untouched and still returns 1.
    if (capacity == 4 && answer[0] == index && destination != nullptr) {
      destination[0] = answer[1];
      destination[1] = answer[2];
    }
    return 1;
  });
}

VANTRIX_API int VANTRIX_STDCALL SetThreshold(const char* name, int32_t serialOnly, const uint8_t* four) {
  return SetFourBytes(name, serialOnly, 'N', four);
}

VANTRIX_API int VANTRIX_STDCALL SetAGCLimit(const char* name, int32_t serialOnly, const uint8_t* four) {
  return SetFourBytes(name, serialOnly, 'T', four);
}

VANTRIX_API int VANTRIX_STDCALL SetAGCGain(const char* name, int32_t serialOnly, int32_t mode, int32_t value) {
  // The mode is inverted on the wire: nonzero goes out as 0, zero as 1. Just the low byte of value
  // is sent, so 300 becomes 44.
  const BYTE packet[] = {kPacketStart, 0x03, 'R', static_cast<BYTE>(mode != 0 ? 0 : 1), static_cast<BYTE>(value & 0xFF)};
  return SendCommand(name, serialOnly, packet, sizeof packet);
}

VANTRIX_API int VANTRIX_STDCALL WriteTouchCmd(const char* name, int32_t serialOnly, const uint8_t* bytes,
                                              int32_t count) {
  // Checked before the cast, which would turn a negative count into a huge DWORD. Null is accepted
  // only with count 0.
  if (count < 0 || (bytes == nullptr && count > 0)) return 0;
  return SendCommand(name, serialOnly, bytes, static_cast<DWORD>(count));
}

VANTRIX_API int VANTRIX_CDECL HW4PtCalibration(const char* name, int32_t serialOnly) {
  return LongProcedure(name, serialOnly, 'P', 'O');
}

// Here 'P' is the expected answer, while in HW4PtCalibration it is the command, so the order of
// the two letters matters.
VANTRIX_API int VANTRIX_CDECL StrayCollection(const char* name, int32_t serialOnly) {
  return LongProcedure(name, serialOnly, 'Q', 'P');
}

VANTRIX_API int VANTRIX_CDECL GainCalibration(void) { return 1; }
