// The controller byte stream cut into frames: whatever the bytes and however
// they are split into reads, every frame handed on lies inside the assembly
// buffer and has a length and a form that the framing allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/frame_assembler.h"

namespace {

class CheckingSink : public FrameSink {
 public:
  explicit CheckingSink(const FrameAssembler& assembler)
      : bufferStart_(reinterpret_cast<const BYTE*>(&assembler)),
        bufferEnd_(bufferStart_ + FrameAssembler::kBufferSize) {}

  void StoreIfAwaited(const BYTE* packet, DWORD length) override {
    Require(length >= 1 && length <= FrameAssembler::kMaxPacketLength);
    RequireInBuffer(packet, length + 1);
    Require(packet[length] == 0);  // the terminating zero is stored with it
    lastStored_ = packet;
    lastStoredLength_ = length;
  }

  void DeliverFrame(const BYTE* frame, DWORD length) override {
    RequireInBuffer(frame, length);
    if (length == FrameAssembler::kReportLength && frame[0] >= 0x80 && frame[0] <= 0x8F &&
        lastStored_ == nullptr) {
      return;  // a touch report
    }
    // A packet: letter, payload and zero, offered for storing just before.
    Require(lastStored_ == frame && lastStoredLength_ + 1 == length);
    Require(length >= 2 && length <= FrameAssembler::kMaxPacketLength + 1);
    lastStored_ = nullptr;
  }

  void RequireNothingPending() const { Require(lastStored_ == nullptr); }

 private:
  static void Require(bool condition) {
    if (!condition) std::abort();
  }
  void RequireInBuffer(const BYTE* bytes, DWORD length) const {
    Require(bytes >= bufferStart_ && bytes + length <= bufferEnd_);
  }

  const BYTE* bufferStart_;
  const BYTE* bufferEnd_;
  const BYTE* lastStored_ = nullptr;
  DWORD lastStoredLength_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // On the heap, so that a store past the object is caught by the address
  // sanitizer; the assembly buffer is its first member, so the sink can check
  // that every frame lies within the buffer's bytes.
  auto* assembler = new FrameAssembler;
  CheckingSink sink(*assembler);
  // The first byte chooses how the stream is split into reads of 1 to 3 bytes,
  // as the reader thread receives it.
  const unsigned split = size > 0 ? data[0] : 0;
  size_t offset = size > 0 ? 1 : 0;
  for (unsigned read = 0; offset < size; ++read) {
    const size_t chunk = 1 + ((split >> (2 * (read % 4))) % 3);
    const size_t count = chunk < size - offset ? chunk : size - offset;
    assembler->Feed(data + offset, static_cast<DWORD>(count), sink);
    sink.RequireNothingPending();
    offset += count;
  }
  delete assembler;
  return 0;
}
