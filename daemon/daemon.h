// vantrixd: the touch driver for Linux. It holds the controllers' ports, turns
// their touch reports into evdev events of one touch device per controller,
// answers the driver's requests on a Unix socket (where the platform's device
// namespace finds "\\.\Palmlink"), hands a port over to the library on
// DisConnectCommPort and takes it back on ReConnectCommPort, and keeps the
// settings and panel records in its state file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "daemon/controller_line.h"
#include "daemon/driver_service.h"
#include "daemon/input_sink.h"
#include "daemon/socket_server.h"
#include "daemon/touch_screen.h"

namespace vx::daemon {

struct DaemonOptions {
  std::string socketPath;  // where clients connect
  std::string statePath;   // "" for none
  // Controllers: device index and port name (a COM name or a name mapped to a
  // tty). They are added to the port records of the state file.
  std::vector<std::pair<int32_t, std::string>> ports;
  ScreenGeometry screen;
  InputSinkFactory sinks;
};

class Daemon final : private DriverService::Listener {
 public:
  explicit Daemon(DaemonOptions options);
  ~Daemon();

  // Loads the state, takes the ports and starts serving; false when the socket
  // cannot be served (the message says why).
  bool Start(std::string* message);
  void Stop();

  DriverService& service() { return service_; }
  // Whether the daemon has DEVICE's port open now.
  bool holds(int32_t device);
  // Back to a freshly started driver: ports let go, core reset (tests).
  void Reset();

 private:
  struct Touch {
    std::mutex mutex;  // one report at a time
    std::unique_ptr<TouchScreen> screen;
    std::unique_ptr<InputSink> sink;
    bool created = false;
  };

  void PortChanged(int32_t device) override;
  void StateChanged() override;
  void OnReport(int32_t device, bool touching, uint32_t packed);
  Touch& TouchOf(int32_t device);
  void MakeInputDevice(int32_t device, Touch& touch);  // with touch.mutex held

  const DaemonOptions options_;
  DriverService service_;
  SocketServer server_;
  std::mutex portMutex_;  // serialises the opens and closes of the ports
  std::map<int32_t, std::unique_ptr<ControllerLine>> lines_;
  std::mutex touchMutex_;
  std::map<int32_t, std::unique_ptr<Touch>> touches_;
  std::mutex saveMutex_;
  bool started_ = false;
};

}  // namespace vx::daemon
