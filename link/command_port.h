// The port an exported controller command owns for the length of one call:
// made for the port name, connected, destroyed on every path.
#pragma once

#include "link/create_port.h"

class CommandPort {
 public:
  CommandPort(const char* portName, int serialOnly) : port_(CreatePort(portName, serialOnly)) {
    if (port_ != nullptr) port_->Connect();
  }
  ~CommandPort() { Destroy(); }
  CommandPort(const CommandPort&) = delete;
  CommandPort& operator=(const CommandPort&) = delete;

  bool created() const { return port_ != nullptr; }
  bool open() const { return port_ != nullptr && port_->IsOpen(); }
  CPort* operator->() const { return port_; }
  // Stops the reader and closes the device now.
  void Destroy() {
    delete port_;
    port_ = nullptr;
  }

 private:
  CPort* port_;
};
