#include "daemon/controller_line.h"

#include "link/frame_assembler.h"
#include "link/touch_report.h"

namespace vantrixd {
namespace {

// How long one read waits for the first byte: the longest a stop waits.
constexpr DWORD kReadWait = 50;

// The controller's line: 9600 baud, 8 data bits, no parity, one stop bit, no
// handshake; reads return with the first bytes there are.
void SetControllerLine(HANDLE port) {
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  GetCommState(port, &dcb);
  dcb.BaudRate = 9600;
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
  HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE || port == nullptr) return nullptr;
  SetControllerLine(port);
  return std::unique_ptr<ControllerLine>(new ControllerLine(port, std::move(handler)));
}

ControllerLine::ControllerLine(HANDLE port, ReportHandler handler) : port_(port), handler_(std::move(handler)) {
  reader_ = std::thread([this] { Read(); });
}

ControllerLine::~ControllerLine() {
  stop_ = true;
  reader_.join();
  CloseHandle(port_);
}

void ControllerLine::Read() {
  FrameAssembler framing;
  ReportSink sink(handler_);
  BYTE buffer[64];
  while (!stop_) {
    DWORD count = 0;
    if (!ReadFile(port_, buffer, sizeof buffer, &count, nullptr)) {
      // A line that fails (a tty that went away) is tried again after the
      // read wait, so that a stop is still seen in time.
      Sleep(kReadWait);
      continue;
    }
    framing.Feed(buffer, count, sink);
  }
}

}  // namespace vantrixd
