// A device served over a Unix socket: each open is one connection, each
// DeviceIoControl one request on it, completed when the server's reply comes.
#include "platform/socket_device.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kernel/names.h"

namespace vx::platform {
namespace {

namespace wire = device_socket;

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size != 0) {
    // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would by default
    // end the process.
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  while (size != 0) {
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed the stream, so a message cut short counts as a failure too.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Submit files each request in pending_ under an id, and the reader thread matches replies to it
// by that id, in whatever order they come. Whoever takes an entry out of pending_ completes that
// request, which keeps a failed send and a reply from both completing it.
class SocketDevice : public Device, public std::enable_shared_from_this<SocketDevice> {
 public:
  explicit SocketDevice(std::string path) : path_(std::move(path)) {}
  ~SocketDevice() override { Disconnect(); }

  DWORD Open(const OpenParameters&) override {
    sockaddr_un address{};
    // The path needs room for its terminating null: with the 108-byte sun_path of Linux, 107
    // characters still fit.
    if (path_.size() >= sizeof address.sun_path) return ERROR_FILE_NOT_FOUND;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return ERROR_NOT_ENOUGH_MEMORY;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      // Saved first, because close may change errno.
      const int error = errno;
      ::close(fd);
      return error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    }
    // Set before the thread starts, since ReadReplies uses fd_ without a lock.
    fd_ = fd;
    reader_ = std::thread([this] { ReadReplies(); });
    return ERROR_SUCCESS;
  }

  void Close() override { Disconnect(); }

  void Submit(const IoRequestPtr& request) override {
    if (request->kind() != IoRequest::Kind::Control) {
      request->Complete(ERROR_INVALID_FUNCTION, 0);
      return;
    }
    const DWORD inputSize = request->input() != nullptr ? request->inputSize() : 0;
    if (inputSize > wire::kMaxBuffer || request->outputSize() > wire::kMaxBuffer) {
      request->Complete(ERROR_INVALID_PARAMETER, 0);
      return;
    }
    uint32_t id = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Tested under the same lock that ReadReplies holds to set broken_ and empty pending_: a
      // request is either refused here or entered in time to be failed there.
      if (broken_) {
        request->Complete(ERROR_GEN_FAILURE, 0);
        return;
      }
      id = nextId_++;
      // Entered before the send, because the reply can arrive before Send returns.
      pending_[id] = request;
    }
    const wire::Request header{wire::kControl, id, request->code(), inputSize, request->outputSize(),
                               request->overlapped() ? wire::kOverlapped : 0u};
    if (!Send(header, request->input(), inputSize)) {
      Fail(id);
      return;
    }
    // The weak pointer keeps the cancel routine from prolonging the device's life. Cancelling only
    // sends a message with the request's id; the entry stays pending until a reply or a
    // disconnect.
    std::weak_ptr<SocketDevice> weak = shared_from_this();
    request->SetCancelRoutine([weak, id] {
      if (auto device = weak.lock()) device->Send({wire::kCancel, id, 0, 0, 0, 0}, nullptr, 0);
    });
  }

 private:
  bool Send(const wire::Request& header, const void* input, uint32_t inputSize) {
    // One message, copied from the caller's buffer before it goes out: the
    // reply may land in that same buffer as soon as the server has read it,
    // and this thread's last look at it must come before that.
    std::vector<uint8_t> message(sizeof header + inputSize);
    std::memcpy(message.data(), &header, sizeof header);
    if (inputSize != 0) std::memcpy(message.data() + sizeof header, input, inputSize);
    // Keeps messages from interleaving on the stream, and Disconnect from closing fd_ during a
    // write.
    std::lock_guard<std::mutex> lock(writeMutex_);
    return fd_ >= 0 && WriteAll(fd_, message.data(), message.size());
  }

  void Fail(uint32_t id) {
    IoRequestPtr request;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = pending_.find(id);
      // The reader has already taken the request and completes it itself.
      if (found == pending_.end()) return;
      request = found->second;
      pending_.erase(found);
    }
    request->Complete(ERROR_GEN_FAILURE, 0);
  }

  void ReadReplies() {
    std::vector<uint8_t> reply;
    wire::Reply header{};
    // An oversized length ends the loop like a lost connection, before any memory is reserved for
    // it.
    while (ReadAll(fd_, &header, sizeof header) && header.replySize <= wire::kMaxBuffer) {
      reply.resize(header.replySize);
      if (header.replySize != 0 && !ReadAll(fd_, reply.data(), reply.size())) break;
      IoRequestPtr request;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = pending_.find(header.id);
        // The payload has been read by now, so dropping a reply with an unknown id leaves the
        // stream at the next header.
        if (found == pending_.end()) continue;
        request = found->second;
        pending_.erase(found);
      }
      // The caller's buffer limits the copy: of a 100-byte reply to a 64-byte output, 64 bytes are
      // copied.
      const size_t n = std::min<size_t>(reply.size(), request->outputSize());
      if (n != 0 && request->output() != nullptr) std::memcpy(request->output(), reply.data(), n);
      request->Complete(header.error, header.bytes);
    }
    // The server went: nothing in flight will be answered.
    std::map<uint32_t, IoRequestPtr> lost;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      broken_ = true;
      lost.swap(pending_);
    }
    for (auto& entry : lost) entry.second->Complete(ERROR_GEN_FAILURE, 0);
  }

  void Disconnect() {
    // Shutdown wakes the reader from a blocking recv so that the join can finish. The descriptor
    // is closed only after that, as the reader still uses it.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (reader_.joinable()) reader_.join();
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (fd_ >= 0) ::close(fd_);
    // Makes a second call harmless, as when the destructor follows Close.
    fd_ = -1;
  }

  const std::string path_;
  int fd_ = -1;
  std::thread reader_;
  std::mutex writeMutex_;  // one request's bytes at a time
  std::mutex mutex_;
  std::map<uint32_t, IoRequestPtr> pending_;
  uint32_t nextId_ = 1;
  bool broken_ = false;
};

}  // namespace

std::string DeviceSocketPath(const std::string& name) {
  const std::string upper = kernel::UpperCase(name);
  // An environment variable's name cannot contain '='.
  if (name.empty() || upper.find('=') != std::string::npos) return {};
  // The variable, if set, replaces the default path. For the name "Foo0" the variable ends in FOO0
  // and the default file is foo0.sock.
  if (const char* value = std::getenv(("VANTRIX_SOCKET_" + upper).c_str())) return value;
  return "/run/vantrix/" + LowerCase(name) + ".sock";
}

DevicePtr CreateSocketDevice(const std::string& name) {
  const std::string path = DeviceSocketPath(name);
  struct stat status {};
  // Only checks that a socket exists at the path; connecting is left to Open, which can still
  // fail.
  if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return nullptr;
  return std::make_shared<SocketDevice>(path);
}

}  // namespace vx::platform
