// Cuts the controller's byte stream into frames: 5-byte touch reports and
// controller packets (0x0A, length L, letter, L - 1 payload bytes). Pure
// byte-stream logic: the reader thread feeds it whatever each read returned,
// and the port receives the frames through FrameSink.
#pragma once

#include "Win32Api.h"

// The first byte of every controller packet, both ways.
constexpr BYTE kPacketStart = 0x0A;

// What the framing needs from its port.
class FrameSink {
 public:
  // A packet is complete: PACKET holds the letter, the payload and a
  // terminating zero; LENGTH is L (payload + zero). The sink stores it when it
  // answers the request in progress (see AnswersAwaitedCommand).
  virtual void StoreIfAwaited(const BYTE* packet, DWORD length) = 0;
  // A complete frame for the registered windows (5 for a report, L + 1 for a
  // packet). FRAME is valid only during the call.
  virtual void DeliverFrame(const BYTE* frame, DWORD length) = 0;

 protected:
  ~FrameSink() = default;
};

// A packet answers the request in progress when its first byte, read as a
// signed byte, equals the awaited letter: a byte of 0x80 or more never does.
inline bool AnswersAwaitedCommand(BYTE firstByte, BYTE awaitedCommand) {
  return static_cast<int>(static_cast<signed char>(firstByte)) == static_cast<int>(awaitedCommand);
}

class FrameAssembler {
 public:
  static constexpr DWORD kBufferSize = 20;
  static constexpr DWORD kMaxPacketLength = 16;
  static constexpr DWORD kReportLength = 5;

  void Feed(const BYTE* bytes, DWORD count, FrameSink& sink);
  void Step(BYTE c, FrameSink& sink);

  // The length byte as taken on receipt: above 16 (compared after reading it
  // as a signed byte widened to unsigned 32 bits) it is 16.
  static DWORD CapLength(BYTE lengthByte);

 private:
  BYTE buffer_[kBufferSize] = {};
  DWORD position_ = 0;
  bool inReport_ = false;
  bool inPacket_ = false;
  bool lengthPending_ = false;
  DWORD packetLength_ = 0;
};
