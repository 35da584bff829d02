#include "link/frame_assembler.h"

DWORD FrameAssembler::CapLength(BYTE lengthByte) {
  const DWORD widened = static_cast<DWORD>(static_cast<LONG>(static_cast<signed char>(lengthByte)));
  return widened > kMaxPacketLength ? kMaxPacketLength : widened;
}

void FrameAssembler::Feed(const BYTE* bytes, DWORD count, FrameSink& sink) {
  for (DWORD i = 0; i < count; ++i) Step(bytes[i], sink);
}

void FrameAssembler::Step(BYTE c, FrameSink& sink) {
  if (c >= 0x80 && c <= 0x8F && !inPacket_) {
    // A status byte starts a report, abandoning one in progress.
    buffer_[0] = c;
    position_ = 1;
    inReport_ = true;
    return;
  }
  if (c == kPacketStart && !inReport_ && !inPacket_) {
    inPacket_ = true;
    lengthPending_ = true;
    return;
  }
  if (inPacket_) {
    if (lengthPending_) {
      lengthPending_ = false;
      packetLength_ = CapLength(c);
      position_ = 0;
      if (packetLength_ == 0) {
        // A packet without even a letter can never complete: drop it here, so
        // nothing is stored past the buffer, and read on as between frames.
        inPacket_ = false;
      }
      return;
    }
    buffer_[position_++] = c;
    if (position_ == packetLength_) {
      buffer_[position_++] = 0;
      sink.StoreIfAwaited(buffer_, packetLength_);
      sink.DeliverFrame(buffer_, packetLength_ + 1);
      position_ = 0;
      inPacket_ = false;
    }
    return;
  }
  if (inReport_) {
    buffer_[position_++] = c;
    if (position_ == kReportLength) {
      sink.DeliverFrame(buffer_, kReportLength);
      position_ = 0;
      inReport_ = false;
    }
  }
  // Anything else between frames is dropped.
}
