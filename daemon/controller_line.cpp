#include "daemon/controller_line.h"

#include "link/frame_assembler.h"
#include "link/line_format.h"
#include "link/touch_report.h"

namespace vx::daemon {
namespace {

// How long one read waits for its first byte before it is issued again. A
// stop does not wait for it: it ends the read at once.
constexpr DWORD kReadWait = 10000;
// After a failed read (a tty that went away), the pause before the next.
constexpr DWORD kRetryPause = 100;

// The controller's line: 9600 baud, 8 data bits, no parity, one stop bit, no
// handshake; reads return with the first bytes there are.
void SetControllerLine(HANDLE port) {
  SetControllerLineFormat(port, 9600);
  COMMTIMEOUTS timeouts = {};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = kReadWait;
  SetCommTimeouts(port, &timeouts);
}

// Touch reports on to the handler; packets (answers to a controller command
// that someone else sent) are not the daemon's business.
class ReportSink : public FrameSink {
 public:
  explicit ReportSink(const ControllerLine::ReportHandler& handler) : handler_(handler) {}
  void StoreIfAwaited(const BYTE*, DWORD) override {}
  void DeliverFrame(const BYTE* frame, DWORD length) override {
    int touching = 0;
    DWORD packed = 0;
    if (length == FrameAssembler::kReportLength && DecodeTouchReportBytes(frame, &touching, &packed))
      handler_(touching != 0, packed);
  }

 private:
  const ControllerLine::ReportHandler& handler_;
};

}  // namespace

std::unique_ptr<ControllerLine> ControllerLine::Open(const std::string& portName, ReportHandler handler) {
  const std::string path = "\\\\.\\" + portName;
  HANDLE port =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE || port == nullptr) return nullptr;
  SetControllerLine(port);
  return std::unique_ptr<ControllerLine>(new ControllerLine(port, std::move(handler)));
}

ControllerLine::ControllerLine(HANDLE port, ReportHandler handler)
    : port_(port),
      handler_(std::move(handler)),
      readDone_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  reader_ = std::thread([this] { Read(); });
}

ControllerLine::~ControllerLine() {
  SetEvent(stop_);
  reader_.join();
  CloseHandle(port_);
  CloseHandle(readDone_);
  CloseHandle(stop_);
}

// Overlapped reads, each waited for together with the stop, so that the
// thread sleeps while the line is silent and a stop ends it at once.
void ControllerLine::Read() {
  FrameAssembler framing;
  ReportSink sink(handler_);
  BYTE buffer[64];
  const HANDLE waits[2] = {stop_, readDone_};
  for (;;) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = readDone_;
    DWORD count = 0;
    BOOL done = ReadFile(port_, buffer, sizeof buffer, &count, &overlapped);
    if (!done && GetLastError() == ERROR_IO_PENDING) {
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
        CancelIo(port_);
        GetOverlappedResult(port_, &overlapped, &count, TRUE);
        return;
      }
      done = GetOverlappedResult(port_, &overlapped, &count, TRUE);
    }
    if (done) {
      framing.Feed(buffer, count, sink);
    } else if (WaitForSingleObject(stop_, kRetryPause) == WAIT_OBJECT_0) {
      return;
    }
    if (WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) return;
  }
}

}  // namespace vx::daemon
