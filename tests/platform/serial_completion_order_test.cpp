// SerialDevice: reads that end on two threads complete in the order they ended,
// even when the first thread is still inside its completion.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_fakes.h"

namespace vx::testing {
namespace {

using std::chrono::milliseconds;

// The completions of a test, in the order they began; the one marked held
// keeps its thread inside Complete until Release.
class CompletionLog {
 public:
  void Began(const std::string& name, bool hold) {
    std::unique_lock<std::mutex> lock(mutex_);
    order_.push_back(name);
    changed_.notify_all();
    if (hold) changed_.wait(lock, [this] { return released_; });
  }
  bool WaitForCount(std::size_t count, milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return order_.size() >= count; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> order() {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> order_;
  bool released_ = false;
};

// A one-byte read that reports its completion to the log.
class LoggedRead : public platform::IoRequest {
 public:
  LoggedRead(CompletionLog& log, std::string name, bool hold) : log_(log), name_(std::move(name)), hold_(hold) {}
  Kind kind() const override { return Kind::Read; }
  DWORD code() const override { return 0; }
  const void* input() const override { return nullptr; }
  DWORD inputSize() const override { return 0; }
  void* output() const override { return &byte_; }
  DWORD outputSize() const override { return 1; }
  bool overlapped() const override { return true; }
  void Complete(DWORD, DWORD) override { log_.Began(name_, hold_); }
  bool completed() const override { return false; }
  void SetCancelRoutine(std::function<void()>) override {}
  bool cancelled() const override { return false; }

 private:
  CompletionLog& log_;
  const std::string name_;
  const bool hold_;
  mutable char byte_ = 0;
};

TEST(SerialCompletionOrder, AReadEndedLaterWaitsForTheCompletionBeforeIt) {
  ScriptedSerialDevice device;
  ASSERT_EQ(device.Open({"COM1", GENERIC_READ | GENERIC_WRITE, 0, 0}), ERROR_SUCCESS);
  CompletionLog log;
  device.Submit(std::make_shared<LoggedRead>(log, "first", true));
  device.Submit(std::make_shared<LoggedRead>(log, "second", false));

  std::thread feeder([&] { device.Feed("a"); });  // ends the first read; held in its completion
  ASSERT_TRUE(log.WaitForCount(1, milliseconds(2000)));
  std::thread later([&] { device.Feed("b"); });  // ends the second read meanwhile
  EXPECT_FALSE(log.WaitForCount(2, milliseconds(50))) << "completed while the first was still completing";
  log.Release();
  feeder.join();
  later.join();
  EXPECT_EQ(log.order(), (std::vector<std::string>{"first", "second"}));

  // A third read, after both: the turns go on.
  device.Submit(std::make_shared<LoggedRead>(log, "third", false));
  device.Feed("c");
  EXPECT_EQ(log.order().size(), 3u);
  device.Close();
}

}  // namespace
}  // namespace vx::testing
