// The shared table of driver cases against the in-process simulated driver.
#include <memory>

#include "driver_cases.h"
#include "testbed/driver/palmlink_driver.h"

namespace {

using vx::testbed::PalmlinkDriver;
using vx::testbed::PalmlinkFault;

// Runs the table against the driver object in this process. It owns one installed driver and one
// handle on it, and both are replaced together on every Reset.
class InProcessDriver : public vx::driver_cases::DriverUnderTest {
 public:
  InProcessDriver() { Reset(); }
  ~InProcessDriver() override { Close(); }

  // Reset leaves one of the two null when installing or opening fails, so this covers both.
  bool ready() const { return driver_ != nullptr && handle_ != nullptr; }

  // A fresh driver: the state of one just started.
  void Reset() override {
    // The old driver has to be uninstalled before a new one is installed in its place.
    Close();
    driver_ = PalmlinkDriver::Install();
    if (driver_ == nullptr) return;
    handle_ = CreateFileA("\\\\.\\Palmlink", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr);
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, not null; turning it into null lets
    // ready() and Close() test for one value.
    if (handle_ == INVALID_HANDLE_VALUE) handle_ = nullptr;
  }
  void SetFault(vx::driver_cases::Op op, uint32_t code, uint32_t bytes) override {
    PalmlinkFault fault;
    fault.bytes = bytes;
    // An op that is none of the three named here becomes kFail, so a new fault op needs its own
    // branch.
    fault.kind = op == vx::driver_cases::Op::kShortReply    ? PalmlinkFault::Kind::kShortReply
                 : op == vx::driver_cases::Op::kReportBytes ? PalmlinkFault::Kind::kReportBytes
                 : op == vx::driver_cases::Op::kCompleteAtOnce ? PalmlinkFault::Kind::kCompleteAtOnce
                                                           : PalmlinkFault::Kind::kFail;
    driver_->SetFault(code, fault);
  }
  int InjectTouchEvent() override { return driver_->InjectTouchEvent(); }
  int InjectTouchPoint() override { return driver_->InjectTouchPoint(); }
  void PushMouseData(const vx::driver_cases::Bytes& records) override {
    // Takes whole records only: 18 bytes give records at 0, 6 and 12, and a shorter remainder is
    // left out.
    for (size_t i = 0; i + 6 <= records.size(); i += 6) {
      PalmlinkDriver::MouseRecord record;
      std::copy(records.begin() + static_cast<std::ptrdiff_t>(i), records.begin() + static_cast<std::ptrdiff_t>(i + 6),
                record.begin());
      driver_->PushMouseData(record);
    }
  }
  void SetCustomReply(uint32_t code, const vx::driver_cases::Bytes& reply) override {
    driver_->setCustomReply(code, reply);
  }
  HANDLE handle() override { return handle_; }

 private:
  void Close() {
    // The handle goes first, while the driver it was opened on is still installed. Both members
    // end up null, so a second call does nothing.
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
    if (driver_ != nullptr) PalmlinkDriver::Uninstall();
    driver_.reset();
  }

  std::shared_ptr<PalmlinkDriver> driver_;
  HANDLE handle_ = nullptr;
};

class DriverCases : public ::testing::TestWithParam<vx::driver_cases::Case> {};

TEST_P(DriverCases, InProcessDriverAnswersAsTabled) {
  // Each table case is a test of its own with its own driver, so no state passes from one case to
  // the next.
  InProcessDriver driver;
  ASSERT_TRUE(driver.ready());
  vx::driver_cases::RunCase(driver, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, DriverCases, ::testing::ValuesIn(vx::driver_cases::Cases()),
                         [](const ::testing::TestParamInfo<vx::driver_cases::Case>& info) { return info.param.name; });

}  // namespace
