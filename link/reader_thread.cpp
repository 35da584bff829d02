// The reader thread: reads the controller's stream in pieces of up to 3 bytes
// and feeds them to the framing, which stores answers and dispatches frames.
#include "link/frame_assembler.h"
#include "link/port.h"
#include "link/scoped_lock.h"

namespace {

constexpr DWORD kReadChunk = 3;
constexpr unsigned kExitOnStopEvent = 100;
constexpr unsigned kExitOnStopRequest = 102;

// The framing's view of its port.
class PortFrameSink : public FrameSink {
 public:
  explicit PortFrameSink(CPort& port) : port_(port) {}
  void StoreIfAwaited(const BYTE* packet, DWORD length) override { port_.StoreResponse(packet, length); }
  void DeliverFrame(const BYTE* frame, DWORD length) override { port_.Dispatch(frame, length); }

 private:
  CPort& port_;
};

}  // namespace

unsigned __stdcall CPort::ReaderThread(void* argument) {
  CPort* port = static_cast<CPort*>(argument);
  FrameAssembler assembler;
  PortFrameSink sink(*port);
  // Zeroed: a device that reports bytes it did not deliver hands on old
  // bytes at worst, never uninitialised memory.
  BYTE buffer[kReadChunk] = {};
  for (;;) {
    // Setting threadExited is the last touch of the port: Stop may destroy it
    // as soon as it sees the flag.
    if (WaitForSingleObject(port->stopEvent, 0) == WAIT_OBJECT_0) {
      port->threadExited = 1;
      return kExitOnStopEvent;
    }
    if (port->stopRequested != 0) {
      port->threadExited = 1;
      return kExitOnStopRequest;
    }
    DWORD received = 0;
    if (!port->Read(buffer, kReadChunk, &received, port->readEvent)) continue;
    // The count comes from the device: never more than this buffer holds.
    if (received > kReadChunk) received = kReadChunk;
    assembler.Feed(buffer, received, sink);
  }
}

void CPort::StoreResponse(const BYTE* packet, DWORD length) {
  // The text is made before the lock is taken: nothing is allocated under it.
  const CString text(reinterpret_cast<const char*>(packet + 1));
  HANDLE answered = nullptr;
  {
    ScopedLock held(lock);
    if (!AnswersAwaitedCommand(packet[0], awaitedCommand)) return;
    responseText = text;
    for (DWORD i = 0; i < length && i < sizeof responseBytes; ++i) responseBytes[i] = packet[1 + i];
    responseLength = length;
    // Named before the lock is released: a request that gives up from now on
    // keeps its event open until the set below is done, so a closed event is
    // never signalled.
    answered = responseEvent;
    responseSetting = answered;
  }
  if (answered == nullptr) return;
  SetEvent(answered);
  responseSetting = nullptr;
}
