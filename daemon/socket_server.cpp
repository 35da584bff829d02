/*
 * Runs one thread that polls a wake pipe, the listening socket and every client, and cuts each
 * client's byte stream into requests for the DriverService. Replies may be written from other
 * threads, so each connection guards its sending side with a mutex, while the connection list and
 * the unread bytes belong to the serving thread and need no lock. Stop wakes that thread through
 * the pipe and joins it before closing the descriptors it polls.
 */
#include "daemon/socket_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/socket_device.h"
#include "win32/types.h"

namespace vx::daemon {

namespace wire = vx::platform::device_socket;

// One client: its socket, the bytes of a request not yet whole, and the write
// side shared by every thread that completes one of its requests.
class SocketServer::Connection : public ReplyChannel {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  // The descriptor closes with the last shared_ptr, so a thread still sending on a dropped
  // connection cannot hit a reused descriptor number.
  ~Connection() override { close(fd_); }

  int fd() const { return fd_; }
  std::vector<uint8_t>& pending() { return pending_; }

  void SendReply(uint32_t id, uint32_t error, uint32_t bytes, const uint8_t* reply, uint32_t size) override {
    std::vector<uint8_t> frame(sizeof(wire::Reply) + size);
    const wire::Reply header{id, error, bytes, size};
    std::memcpy(frame.data(), &header, sizeof header);
    if (size != 0) std::memcpy(frame.data() + sizeof header, reply, size);
    // Held for the whole frame: send may take only part of it, and another thread's reply in
    // between would break the framing.
    std::lock_guard<std::mutex> lock(writeMutex_);
    const uint8_t* p = frame.data();
    size_t left = frame.size();
    while (left != 0) {
      // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
      // the process.
      const ssize_t n = send(fd_, p, left, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the client went; Serve sees it and drops the connection
      p += n;
      left -= static_cast<size_t>(n);
    }
  }

 private:
  const int fd_;
  std::vector<uint8_t> pending_;
  std::mutex writeMutex_;
};

SocketServer::SocketServer(DriverService& service) : service_(service) {}

// A std::thread destroyed while joinable terminates the program, so the thread is joined here at
// the latest.
SocketServer::~SocketServer() { Stop(); }

bool SocketServer::Start(const std::string& path) {
  sockaddr_un address{};
  // sun_path must also hold the terminating zero, hence >= and the size() + 1 copied below.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  const size_t slash = path.rfind('/');
  // Makes only the last folder of the path. The result is ignored because the folder usually
  // exists; a folder that is really missing makes bind fail.
  if (slash != std::string::npos && slash != 0) mkdir(path.substr(0, slash).c_str(), 0755);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  // A socket left by a daemon that did not end cleanly: nobody answers on it.
  if (connect(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    close(listener_);
    listener_ = -1;
    // Set after close, which could change errno.
    errno = EADDRINUSE;
    return false;
  }
  close(listener_);
  // bind fails on a name that exists, even when no process listens there.
  unlink(path.c_str());
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The mode is set before listen, so no client can connect while the file still has its default
  // permissions.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path.c_str(), 0660) != 0 || listen(listener_, 16) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    const int error = errno;
    Stop();
    errno = error;
    return false;
  }
  path_ = path;
  // Started last: Serve reads listener_ and wake_ without a lock, so both must be final by now.
  thread_ = std::thread([this] { Serve(); });
  return true;
}

// Each step checks its own state, so Stop works after a failed Start and when called twice.
void SocketServer::Stop() {
  if (thread_.joinable()) {
    const char byte = 0;
    while (write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    // Joined before the closes below, or Serve could poll descriptors that are closed or already
    // reused.
    thread_.join();
  }
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
}

void SocketServer::Serve() {
  for (;;) {
    // Rebuilt each round: entry 0 is the wake pipe, 1 the listener, and 2 + i is connections_[i].
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const auto& connection : connections_) fds.push_back({connection->fd(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    // With 3 connections fds has 5 entries; a fourth accepted below has no entry, so the loop must
    // stop at 3.
    const size_t polled = connections_.size();  // a connection accepted now is polled next time
    if (fds[1].revents & POLLIN) Accept();
    std::vector<std::shared_ptr<Connection>> kept(connections_.begin() + static_cast<std::ptrdiff_t>(polled),
                                                  connections_.end());
    for (size_t i = 0; i < polled; ++i) {
      const short events = fds[2 + i].revents;
      // A hang-up that comes with POLLIN is still read, so requests sent just before the client
      // closed are served.
      if (events == 0 || ((events & POLLIN) && Receive(*connections_[i]))) {
        kept.push_back(connections_[i]);
        continue;
      }
      // The service knows a connection by its address, so its waits must go before the object is
      // freed and the address can be used again.
      service_.Drop(connections_[i].get());
    }
    connections_.swap(kept);
  }
  for (const auto& connection : connections_) service_.Drop(connection.get());
  connections_.clear();
}

void SocketServer::Accept() {
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) connections_.push_back(std::make_shared<Connection>(fd));
}

// Reads one chunk per round, so a busy client cannot hold up the others; poll reports again
// whatever is left in the socket.
bool SocketServer::Receive(Connection& connection) {
  uint8_t chunk[4096];
  const ssize_t n = recv(connection.fd(), chunk, sizeof chunk, 0);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  std::vector<uint8_t>& pending = connection.pending();
  pending.insert(pending.end(), chunk, chunk + n);
  size_t used = 0;
  // Request takes shared ownership, which is looked up here; the entry is still there because
  // Serve swaps the list only after its loop.
  std::shared_ptr<Connection> self;
  for (const auto& c : connections_)
    if (c.get() == &connection) self = c;
  while (pending.size() - used >= sizeof(wire::Request)) {
    wire::Request header;
    std::memcpy(&header, pending.data() + used, sizeof header);
    // Refused before the body is awaited, which bounds what pending can grow to.
    if (header.inputSize > wire::kMaxBuffer || header.outputSize > wire::kMaxBuffer) return false;
    // The body is not whole yet: used stays put, and the header is parsed again when more bytes
    // arrive.
    if (pending.size() - used - sizeof header < header.inputSize) break;
    const uint8_t* input = pending.data() + used + sizeof header;
    used += sizeof header + header.inputSize;
    if (header.kind == wire::kCancel) {
      service_.Cancel(&connection, header.id);
    } else if (header.kind == wire::kControl) {
      service_.Request(self, header.id, header.code, header.inputSize != 0 ? input : nullptr, header.inputSize,
                       header.outputSize);
    } else {
      return false;
    }
  }
  // Removed once, after the loop, because input points into this buffer during the calls above.
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
  return true;
}

}  // namespace vx::daemon
