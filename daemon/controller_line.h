// A controller's port held by the daemon: opened exclusively through the
// platform's device namespace (a COM name or any name mapped to a tty), set to
// the controller's line, and read on a thread of its own; the byte stream is
// cut into frames by the library's framing and every touch report handed on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Win32Api.h"

namespace vx::daemon {

class ControllerLine {
 public:
  // TOUCHING and the decoded position (X low, Y high, report units).
  using ReportHandler = std::function<void(bool touching, uint32_t packed)>;

  // Null when the port cannot be opened (absent, or held by another).
  static std::unique_ptr<ControllerLine> Open(const std::string& portName, ReportHandler handler);
  ~ControllerLine();  // stops reading and closes the port

  ControllerLine(const ControllerLine&) = delete;
  ControllerLine& operator=(const ControllerLine&) = delete;

 private:
  ControllerLine(HANDLE port, ReportHandler handler);
  void Read();

  HANDLE port_;
  ReportHandler handler_;
  HANDLE readDone_;  // the OVERLAPPED's event of the read in progress
  HANDLE stop_;      // set to end the reader
  std::thread reader_;
};

}  // namespace vx::daemon
