// A scripted device for the kernel tests: it completes some requests at once
// and keeps others pending until the test completes them, and records what the
// platform did with its open, its requests and its close.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/device.h"
#include "platform/devices.h"

namespace vx::kernel_test {

using vx::platform::IoRequest;
using vx::platform::IoRequestPtr;

// Control codes the device understands.
constexpr DWORD kEchoAtOnce = 0x10;      // copies the input to the output, completes at once
constexpr DWORD kFailAtOnce = 0x14;      // completes at once with ERROR_GEN_FAILURE
constexpr DWORD kPending = 0x18;         // stays pending until completed or cancelled
constexpr DWORD kReportInput = 0x1C;     // completes at once reporting its 4-byte input as byte count
// Reads stay pending; writes complete at once with every byte taken.

class ScriptedDevice : public vx::platform::Device {
 public:
  DWORD openError = ERROR_SUCCESS;

  DWORD Open(const vx::platform::OpenParameters& parameters) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++opens_;
    lastOpenName_ = parameters.name;
    return openError;
  }

  void Close() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++closes_;
    pendingAtClose_ = pending_.size();
    uncompletedAtClose_ = static_cast<int>(std::count_if(
        seen_.begin(), seen_.end(), [](const IoRequestPtr& r) { return !r->completed(); }));
  }

  void Submit(const IoRequestPtr& request) override {
    std::unique_lock<std::mutex> lock(mutex_);
    seen_.push_back(request);
    if (request->kind() == IoRequest::Kind::Write) {
      written_.append(static_cast<const char*>(request->input()), request->inputSize());
      lock.unlock();
      request->Complete(ERROR_SUCCESS, request->inputSize());
      return;
    }
    if (request->kind() == IoRequest::Kind::Control && request->code() == kEchoAtOnce) {
      DWORD n = std::min(request->inputSize(), request->outputSize());
      if (n != 0) std::memcpy(request->output(), request->input(), n);
      lock.unlock();
      request->Complete(ERROR_SUCCESS, n);
      return;
    }
    if (request->kind() == IoRequest::Kind::Control && request->code() == kReportInput) {
      DWORD count = 0;
      if (request->inputSize() >= sizeof count) std::memcpy(&count, request->input(), sizeof count);
      lock.unlock();
      request->Complete(ERROR_SUCCESS, count);
      return;
    }
    if (request->kind() == IoRequest::Kind::Control && request->code() == kFailAtOnce) {
      lock.unlock();
      request->Complete(ERROR_GEN_FAILURE, 0);
      return;
    }
    pending_.push_back(request);
    submitted_.notify_all();
    lock.unlock();
    // Cancellation ends the request from the cancelling thread, as a driver would.
    std::weak_ptr<IoRequest> weak = request;
    request->SetCancelRoutine([this, weak] {
      if (IoRequestPtr r = weak.lock()) {
        Forget(r);
        r->Complete(ERROR_OPERATION_ABORTED, 0);
      }
    });
  }

  // Waits until COUNT requests are pending (up to 2 s); returns whether they are.
  bool WaitPending(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return submitted_.wait_for(lock, std::chrono::seconds(2), [&] { return pending_.size() >= count; });
  }

  // Completes the oldest pending request of KIND reporting BYTES, writing nothing.
  bool CompleteOldestReporting(IoRequest::Kind kind, DWORD bytes) {
    IoRequestPtr request = TakeOldest(kind);
    if (!request) return false;
    request->Complete(ERROR_SUCCESS, bytes);
    return true;
  }

  // Completes the oldest pending request of KIND with DATA (copied into its
  // output) and ERROR; false when none is pending.
  bool CompleteOldest(IoRequest::Kind kind, const std::string& data, DWORD error = ERROR_SUCCESS) {
    IoRequestPtr request = TakeOldest(kind);
    if (!request) return false;
    DWORD n = std::min<DWORD>(static_cast<DWORD>(data.size()), request->outputSize());
    if (n != 0) std::memcpy(request->output(), data.data(), n);
    request->Complete(error, n);
    return true;
  }

  size_t pendingCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
  }
  int opens() {
    std::lock_guard<std::mutex> lock(mutex_);
    return opens_;
  }
  int closes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closes_;
  }
  int uncompletedAtClose() {
    std::lock_guard<std::mutex> lock(mutex_);
    return uncompletedAtClose_;
  }
  std::string written() {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
  }
  std::string lastOpenName() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastOpenName_;
  }
  IoRequestPtr lastRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_.empty() ? nullptr : seen_.back();
  }

 private:
  IoRequestPtr TakeOldest(IoRequest::Kind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [kind](const IoRequestPtr& r) { return r->kind() == kind; });
    if (it == pending_.end()) return nullptr;
    IoRequestPtr request = *it;
    pending_.erase(it);
    return request;
  }

  void Forget(const IoRequestPtr& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.erase(std::remove(pending_.begin(), pending_.end(), request), pending_.end());
  }

  std::mutex mutex_;
  std::condition_variable submitted_;
  std::deque<IoRequestPtr> pending_;
  std::deque<IoRequestPtr> seen_;
  std::string written_;
  std::string lastOpenName_;
  int opens_ = 0;
  int closes_ = 0;
  size_t pendingAtClose_ = 0;
  int uncompletedAtClose_ = -1;
};

// Registers a ScriptedDevice under a name of its own for one test.
class RegisteredDevice {
 public:
  explicit RegisteredDevice(const std::string& name)
      : name_(name), device_(std::make_shared<ScriptedDevice>()) {
    registered_ = vx::platform::RegisterDevice(name_, device_);
  }
  ~RegisteredDevice() { vx::platform::UnregisterDevice(name_); }
  RegisteredDevice(const RegisteredDevice&) = delete;
  RegisteredDevice& operator=(const RegisteredDevice&) = delete;

  bool registered() const { return registered_; }
  ScriptedDevice& device() { return *device_; }
  std::string path() const { return "\\\\.\\" + name_; }

 private:
  std::string name_;
  std::shared_ptr<ScriptedDevice> device_;
  bool registered_ = false;
};

}  // namespace vx::kernel_test
