// The shared table of driver cases against vantrixd, through the platform's
// socket device: the daemon answers the catalogue as the simulated drivers do.
#include "daemon_fixture.h"
#include "driver_cases/driver_cases.h"

namespace {

// Runs the shared driver cases against an in-process daemon. Requests under test travel from the
// handle through the socket, while faults, mouse records and custom replies are put straight into
// the daemon's core under WithCore. Each test starts the daemon, wraps it in the adapter, calls
// Reset to get an open handle and then hands both the adapter and the case to RunCase. The adapter
// only refers to the daemon, so the daemon has to outlive it.
class SocketDriver : public vx::driver_cases::DriverUnderTest {
 public:
  explicit SocketDriver(vx::daemon::Daemon& daemon) : daemon_(daemon) {}
  ~SocketDriver() override { CloseHandle(handle_); }

  void Reset() override {
    // The old handle goes first because the device opens exclusively: opening it again while this
    // one is held would give null.
    if (handle_ != nullptr) CloseHandle(handle_);
    daemon_.Reset();
    handle_ = vx::daemon_test::OpenDriver();
  }
  void SetFault(vx::driver_cases::Op op, uint32_t code, uint32_t bytes) override {
    // An operation not named here falls through to PALMLINK_FAULT_FAIL.
    const uint32_t kind = op == vx::driver_cases::Op::kShortReply       ? PALMLINK_FAULT_SHORT_REPLY
                          : op == vx::driver_cases::Op::kReportBytes    ? PALMLINK_FAULT_REPORT_BYTES
                          : op == vx::driver_cases::Op::kCompleteAtOnce ? PALMLINK_FAULT_COMPLETE_AT_ONCE
                                                                    : PALMLINK_FAULT_FAIL;
    const PalmlinkFault fault{code, kind, bytes, 0};
    daemon_.service().WithCore([&](PalmlinkCore& core) { return PalmlinkCoreSetFault(&core, &fault); });
  }
  int InjectTouchEvent() override { return Inject(PALMLINK_BLOCKING_WAIT_TOUCH_EVENT); }
  int InjectTouchPoint() override { return Inject(PALMLINK_BLOCKING_WAIT_TOUCH_POINT); }
  void PushMouseData(const vx::driver_cases::Bytes& records) override {
    daemon_.service().WithCore([&](PalmlinkCore& core) {
      // A record is six bytes, so 12 bytes are queued as 2 records; a trailing part of a record
      // would be left out of the count.
      return PalmlinkCoreQueueMouseData(&core, records.data(), static_cast<uint32_t>(records.size() / 6), 0);
    });
  }
  void SetCustomReply(uint32_t code, const vx::driver_cases::Bytes& reply) override {
    daemon_.service().WithCore([&](PalmlinkCore& core) {
      return PalmlinkCoreSetCustomReply(&core, code, reply.data(), static_cast<uint32_t>(reply.size()));
    });
  }
  HANDLE handle() override { return handle_; }

 private:
  // The daemon serves one connection's requests in order: once a synchronous
  // request has been answered, every wait issued before it is pending there.
  int Inject(uint32_t waitCode) {
    DWORD rotation = 0, returned = 0;
    DeviceIoControl(handle_, PALMLINK_GET_TOUCH_ROTATION, nullptr, 0, &rotation, 4, &returned, nullptr);
    return daemon_.service().CompleteWaits(waitCode, ERROR_SUCCESS);
  }

  vx::daemon::Daemon& daemon_;
  HANDLE handle_ = nullptr;
};

class DaemonCases : public vx::daemon_test::DaemonTest, public ::testing::WithParamInterface<vx::driver_cases::Case> {};

TEST_P(DaemonCases, DaemonAnswersAsTabled) {
  StartDaemon();
  // Built after StartDaemon, since daemon_ is null until then.
  SocketDriver driver(*daemon_);
  driver.Reset();
  ASSERT_NE(driver.handle(), nullptr);
  vx::driver_cases::RunCase(driver, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, DaemonCases, ::testing::ValuesIn(vx::driver_cases::Cases()),
                         [](const ::testing::TestParamInfo<vx::driver_cases::Case>& info) { return info.param.name; });

}  // namespace
