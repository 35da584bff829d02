// Synchronous device controls that a device answers at once, with no request
// made: the caller sees what a request would have given it, and a close waits
// for a call that is still in the device.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "Win32Api.h"
#include "platform/device.h"
#include "platform/devices.h"
#include "support/wait_until.h"

namespace {

constexpr DWORD kReportInput = 0x1C;  // answered at once: its 4-byte input is the byte count
constexpr DWORD kFail = 0x14;         // answered at once with ERROR_GEN_FAILURE
constexpr DWORD kHold = 0x20;         // answered at once once the test lets it go
constexpr DWORD kDeclined = 0x24;     // left to Submit, which completes it with 1 byte

class AtOnceDevice : public vx::platform::Device {
 public:
  bool ControlAtOnce(const vx::platform::ControlCall& call, DWORD* error, DWORD* bytes) override {
    *error = ERROR_SUCCESS;
    *bytes = 0;
    switch (call.code) {
      case kReportInput:
        if (call.inputSize >= sizeof *bytes) std::memcpy(bytes, call.input, sizeof *bytes);
        return true;
      case kFail:
        *error = ERROR_GEN_FAILURE;
        return true;
      case kHold: {
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = true;
        changed_.wait(lock, [this] { return released_; });
        closedDuringCall_ = closes_ != 0;
        held_ = false;
        return true;
      }
      default: return false;
    }
  }
  void Submit(const vx::platform::IoRequestPtr& request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++submits_;
    }
    request->Complete(request->code() == kDeclined ? ERROR_SUCCESS : ERROR_INVALID_FUNCTION, 1);
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++closes_;
  }

  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  bool held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  int submits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return submits_;
  }
  int closes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closes_;
  }
  bool closedDuringCall() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closedDuringCall_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
  bool closedDuringCall_ = false;
  int submits_ = 0;
  int closes_ = 0;
};

class KernelIoAtOnce : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vx::platform::RegisterDevice(kName, device_));
    file_ = CreateFileA("\\\\.\\KernelIoAtOnce", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    vx::platform::UnregisterDevice(kName);
  }

  static constexpr const char* kName = "KernelIoAtOnce";
  std::shared_ptr<AtOnceDevice> device_ = std::make_shared<AtOnceDevice>();
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

TEST_F(KernelIoAtOnce, AnAnswerReadsAsARequestsCompletion) {
  const struct {
    DWORD code;
    DWORD claim;      // the count the device gives
    DWORD replySize;  // 0: no reply buffer
    BOOL result;
    DWORD count;  // what the caller's count holds afterwards (77 left alone)
    DWORD error;  // the last error after a failure
  } table[] = {
      {kReportInput, 300, 0, TRUE, 300, 0},  // no reply buffer: the count as given
      {kReportInput, 3, 4, TRUE, 3, 0},
      {kReportInput, 5, 4, TRUE, 4, 0},  // never more than the reply buffer holds
      {kReportInput, 0xFFFFFFFFu, 4, TRUE, 4, 0},
      {kFail, 0, 4, FALSE, 77, ERROR_GEN_FAILURE},  // a failure leaves the count alone
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.claim);
    DWORD claim = row.claim;
    char reply[4] = {};
    DWORD count = 77;
    SetLastError(0);
    EXPECT_EQ(DeviceIoControl(file_, row.code, &claim, sizeof claim, row.replySize != 0 ? reply : nullptr,
                              row.replySize, &count, nullptr),
              row.result);
    EXPECT_EQ(count, row.count);
    if (row.result == FALSE) {
      EXPECT_EQ(GetLastError(), row.error);
    }
  }
  EXPECT_EQ(device_->submits(), 0) << "answered at once, no request made";

  // A control the device declines, and any overlapped one, is a request.
  DWORD count = 0;
  EXPECT_TRUE(DeviceIoControl(file_, kDeclined, nullptr, 0, nullptr, 0, &count, nullptr));
  EXPECT_EQ(count, 1u);
  OVERLAPPED ov{};
  DWORD claim = 2;
  EXPECT_FALSE(DeviceIoControl(file_, kReportInput, &claim, sizeof claim, nullptr, 0, &count, &ov));
  EXPECT_EQ(device_->submits(), 2);
}

TEST_F(KernelIoAtOnce, CloseWaitsForACallStillInTheDevice) {
  BOOL result = FALSE;
  std::thread caller([&] {
    DWORD count = 0;
    result = DeviceIoControl(file_, kHold, nullptr, 0, nullptr, 0, &count, nullptr);
  });
  ASSERT_TRUE(vx::testing::WaitUntil([&] { return device_->held(); }));
  std::thread closer([&] { EXPECT_TRUE(CloseHandle(file_)); });
  // The handle is gone at once; the device stays open while the call is in it.
  DWORD count = 0;
  ASSERT_TRUE(vx::testing::WaitUntil(
      [&] { return !DeviceIoControl(file_, kReportInput, nullptr, 0, nullptr, 0, &count, nullptr); }));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A sleep: time for a close that did not wait to reach the device.
  Sleep(50);
  EXPECT_EQ(device_->closes(), 0);
  device_->Release();
  caller.join();
  closer.join();
  file_ = INVALID_HANDLE_VALUE;
  EXPECT_TRUE(result);
  EXPECT_FALSE(device_->closedDuringCall());
  EXPECT_EQ(device_->closes(), 1);
}

}  // namespace
