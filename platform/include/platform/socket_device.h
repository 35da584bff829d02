// Devices served by another process over a Unix socket.
//
// A device name that no device of this process is registered under resolves
// to a socket path: the environment variable VANTRIX_SOCKET_<NAME> (upper-case
// NAME; an empty value turns the lookup off), else /run/vantrix/<name>.sock
// (lower-case). When a socket exists there, CreateFileA opens the device by
// connecting to it, one connection per open, and every DeviceIoControl on the
// handle becomes one request on the connection; the server may complete
// requests in any order and keep some pending (a cancelled request is sent a
// cancel; a closed handle closes the connection). So a user-space driver can
// stand where a kernel driver would, and the library reaches it unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "platform/device.h"

namespace vx::platform {

// The socket path NAME resolves to, or "" when the lookup is off.
std::string DeviceSocketPath(const std::string& name);
// A device for NAME when a socket exists at its path, else null.
DevicePtr CreateSocketDevice(const std::string& name);

// The wire format, little-endian, both directions on one stream socket.
namespace device_socket {

constexpr uint32_t kControl = 1;  // a DeviceIoControl: header, then inputSize bytes
constexpr uint32_t kCancel = 2;   // cancel the request `id` (no input)
constexpr uint32_t kMaxBuffer = 64 * 1024;  // largest input and reply buffer carried
constexpr uint32_t kOverlapped = 1;         // flags: the caller passed an OVERLAPPED

struct Request {
  uint32_t kind;
  uint32_t id;  // chosen by the client, unique among its requests in flight
  uint32_t code;
  uint32_t inputSize;
  uint32_t outputSize;  // the caller's reply capacity
  uint32_t flags;
};

// The completion of request `id`: a Win32 error (0 for success), the byte
// count to report, then replySize bytes for the caller's buffer.
struct Reply {
  uint32_t id;
  uint32_t error;
  uint32_t bytes;
  uint32_t replySize;
};

}  // namespace device_socket

}  // namespace vx::platform
