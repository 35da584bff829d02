// A stand-alone IoRequest and a SerialDevice over a scripted line, so the
// device's queueing and time-out rules can be driven without handles.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/serial_device.h"

namespace vx::testing {

class FakeRequest : public platform::IoRequest {
 public:
  static std::shared_ptr<FakeRequest> Read(DWORD count) {
    auto r = std::make_shared<FakeRequest>(Kind::Read);
    r->buffer_.assign(count, '\0');
    return r;
  }
  static std::shared_ptr<FakeRequest> Write(std::string bytes) {
    auto r = std::make_shared<FakeRequest>(Kind::Write);
    r->buffer_ = std::move(bytes);
    return r;
  }
  explicit FakeRequest(Kind kind) : kind_(kind) {}

  Kind kind() const override { return kind_; }
  DWORD code() const override { return 0; }
  const void* input() const override { return kind_ == Kind::Write ? buffer_.data() : nullptr; }
  DWORD inputSize() const override { return kind_ == Kind::Write ? static_cast<DWORD>(buffer_.size()) : 0; }
  void* output() const override { return kind_ == Kind::Read ? const_cast<char*>(buffer_.data()) : nullptr; }
  DWORD outputSize() const override { return kind_ == Kind::Read ? static_cast<DWORD>(buffer_.size()) : 0; }
  bool overlapped() const override { return true; }

  void Complete(DWORD error, DWORD bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (completed_) return;
    completed_ = true;
    error_ = error;
    bytes_ = bytes;
    cancelRoutine_ = nullptr;
    done_.notify_all();
  }
  bool completed() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return completed_;
  }
  void SetCancelRoutine(std::function<void()> routine) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (completed_) return;
    if (cancelled_) {
      lock.unlock();
      routine();
      return;
    }
    cancelRoutine_ = std::move(routine);
  }
  bool cancelled() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
  }

  // What CancelIo does to one request: mark it, then run its routine unlocked.
  void Cancel() {
    std::function<void()> routine;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (completed_ || cancelled_) return;
      cancelled_ = true;
      routine = std::move(cancelRoutine_);
    }
    if (routine) routine();
  }
  // The first half of Cancel: marks the request and hands its routine over
  // without running it, as a cancel does that is overtaken by the completion.
  std::function<void()> TakeCancelRoutine() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (completed_ || cancelled_) return nullptr;
    cancelled_ = true;
    return std::move(cancelRoutine_);
  }

  // Waits up to TIMEOUT for the completion; false if it did not come.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return done_.wait_for(lock, timeout, [this] { return completed_; });
  }
  DWORD error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  // The bytes the completion reported, as a string.
  std::string data() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return buffer_.substr(0, bytes_);
  }
  DWORD bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }

 private:
  const Kind kind_;
  std::string buffer_;
  mutable std::mutex mutex_;
  std::condition_variable done_;
  bool completed_ = false;
  bool cancelled_ = false;
  DWORD error_ = 0;
  DWORD bytes_ = 0;
  std::function<void()> cancelRoutine_;
};

// A serial device whose line the test plays: Feed() delivers bytes to the
// host, written() is what the host sent.
class ScriptedSerialDevice : public platform::SerialDevice {
 public:
  // With Deadlines::Subclass nobody watches the deadline timer: a read's
  // deadline is seen only when bytes arrive or a read is submitted, as by a
  // watcher that wakes late.
  explicit ScriptedSerialDevice(Deadlines deadlines = Deadlines::OwnThread) : SerialDevice(deadlines) {}
  void Feed(const std::string& bytes) { Receive(bytes.data(), bytes.size()); }
  std::string written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
  }
  std::vector<DCB> appliedStates() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return applied_;
  }
  void RejectCommStates(DWORD error) { rejectWith_ = error; }
  void FailOpen(DWORD error) { openError_ = error; }
  int opens = 0;
  int closes = 0;

 protected:
  DWORD Transmit(const BYTE* bytes, DWORD count, DWORD* sent) override {
    std::lock_guard<std::mutex> lock(mutex_);
    written_.append(reinterpret_cast<const char*>(bytes), count);
    *sent = count;
    return ERROR_SUCCESS;
  }
  DWORD OnOpen(const platform::OpenParameters&) override {
    ++opens;
    return openError_;
  }
  void OnClose() override { ++closes; }
  DWORD OnCommStateChanged(const DCB& dcb) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (rejectWith_ != ERROR_SUCCESS) return rejectWith_;
    applied_.push_back(dcb);
    return ERROR_SUCCESS;
  }

 private:
  mutable std::mutex mutex_;
  std::string written_;
  std::vector<DCB> applied_;
  DWORD rejectWith_ = ERROR_SUCCESS;
  DWORD openError_ = ERROR_SUCCESS;
};

}  // namespace vx::testing
