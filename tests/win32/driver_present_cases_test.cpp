// The shared table of driver cases against the kernel-mode simulated driver.
#include "driver_cases/driver_cases.h"
#include "driver_present.h"

namespace {

// Runs every case of the shared table against the driver opened by its device name. KernelDriver
// adapts that driver to the table's interface over two connections: a control channel that resets
// it, sets faults and injects touches and mouse data, and a separate overlapped handle on which
// the cases make their requests. Each parameterized test builds its own adapter, skips unless both
// connections opened, runs one case and resets the driver.
class KernelDriver : public vx::driver_cases::DriverUnderTest {
 public:
  KernelDriver()
      : requests_(CreateFileA("\\\\.\\Palmlink", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr)) {
    // CreateFileA reports failure as INVALID_HANDLE_VALUE; storing null instead lets present() and
    // the destructor share one test.
    if (requests_ == INVALID_HANDLE_VALUE) requests_ = nullptr;
  }
  ~KernelDriver() override {
    if (requests_ != nullptr) CloseHandle(requests_);
  }

  bool present() { return requests_ != nullptr && control_.present(); }

  void Reset() override { control_.Reset(); }
  void SetFault(vx::driver_cases::Op op, uint32_t code, uint32_t bytes) override {
    // An operation other than the three named here becomes a plain failure of the request.
    const uint32_t kind = op == vx::driver_cases::Op::kShortReply       ? PALMLINK_FAULT_SHORT_REPLY
                          : op == vx::driver_cases::Op::kReportBytes    ? PALMLINK_FAULT_REPORT_BYTES
                          : op == vx::driver_cases::Op::kCompleteAtOnce ? PALMLINK_FAULT_COMPLETE_AT_ONCE
                                                                    : PALMLINK_FAULT_FAIL;
    control_.SetFault(code, kind, bytes);
  }
  int InjectTouchEvent() override { return control_.InjectTouchEvent(); }
  int InjectTouchPoint() override { return control_.InjectTouchPoint(); }
  void PushMouseData(const vx::driver_cases::Bytes& records) override { control_.PushMouseData(records); }
  void SetCustomReply(uint32_t code, const vx::driver_cases::Bytes& reply) override {
    control_.SetCustomReply(code, reply);
  }
  HANDLE handle() override { return requests_; }

 private:
  PalmlinkTestChannel control_;
  HANDLE requests_;
};

class DriverPresentCases : public ::testing::TestWithParam<vx::driver_cases::Case> {};

TEST_P(DriverPresentCases, KernelDriverAnswersAsTabled) {
  KernelDriver driver;
  if (!driver.present()) GTEST_SKIP() << "the simulated driver is not loaded";
  vx::driver_cases::RunCase(driver, GetParam());
  // A fatal assertion inside RunCase returns only from RunCase, so this reset still follows it.
  driver.Reset();
}

INSTANTIATE_TEST_SUITE_P(Table, DriverPresentCases, ::testing::ValuesIn(vx::driver_cases::Cases()),
                         [](const ::testing::TestParamInfo<vx::driver_cases::Case>& info) { return info.param.name; });

}  // namespace
