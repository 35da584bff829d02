// The driver's control device on a Unix socket: accepts clients (the platform's
// socket devices, one connection per open handle) and hands each request to
// the DriverService; replies go back on the request's connection, in the order
// the service completes them.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "daemon/driver_service.h"

namespace vx::daemon {

class SocketServer {
 public:
  explicit SocketServer(DriverService& service);
  ~SocketServer();

  // Listens on PATH (a stale socket there is replaced; the folder is made when
  // missing), mode 0660. False, with errno, when it cannot.
  bool Start(const std::string& path);
  // Closes every connection and removes the socket.
  void Stop();

 private:
  class Connection;
  void Serve();
  void Accept();
  // False when the connection is to be closed.
  bool Receive(Connection& connection);

  DriverService& service_;
  std::string path_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // a byte on wake_[1] ends Serve
  std::thread thread_;
  std::vector<std::shared_ptr<Connection>> connections_;  // Serve's thread only
};

}  // namespace vx::daemon
