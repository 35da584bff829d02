// Byte counts that a device or a port's read reports beyond the buffer they
// describe: the reader feeds no byte past its own buffer, and a PS/2 device
// that overstates its count leaves the port working.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "link/ps2_port.h"
#include "port_access.h"
#include "support/controller_fixture.h"
#include "support/timing.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using vx::testing::Attachment;
using Clock = std::chrono::steady_clock;

// A port without a device whose reads hand out a script of chunks (at most the
// size asked for) and report CLAIM as their count, whatever they moved. A read
// after the last chunk marks that the reader has fed every chunk before it.
class OverstatingPort : public Recording<CPort> {
 public:
  OverstatingPort(std::vector<std::vector<BYTE>> chunks, DWORD claim)
      : Recording<CPort>("OVERSTATE", CBR_9600), chunks_(std::move(chunks)), claim_(claim) {}
  ~OverstatingPort() override { Close(); }

  BOOL Open() override {
    StartReader();
    return thread != nullptr;
  }
  BOOL Configure() override { return TRUE; }
  BOOL Read(BYTE* buffer, DWORD count, DWORD* received, HANDLE) override {
    *received = 0;
    if (next_ == chunks_.size()) {
      drained_ = true;
      // A sleep: the device has nothing more to give, as a quiet line would take time.
      Sleep(5);
      return FALSE;
    }
    const std::vector<BYTE>& chunk = chunks_[next_++];
    for (DWORD i = 0; i < chunk.size() && i < count; ++i) buffer[i] = chunk[i];
    *received = claim_;
    return TRUE;
  }
  bool drained() const { return drained_; }

 private:
  std::vector<std::vector<BYTE>> chunks_;
  size_t next_ = 0;
  DWORD claim_;
  std::atomic<bool> drained_{false};
};

class OverstatedReadTest : public ::testing::TestWithParam<DWORD> {};

TEST_P(OverstatedReadTest, TheReaderFeedsNoMoreThanItsBuffer) {
  // One report in two reads; the second chunk ends in a stray byte.
  OverstatingPort port({{0x81, 0x0F, 0x7F}, {0x00, 0x01, 0x55}}, GetParam());
  ASSERT_EQ(port.Open(), TRUE);
  ASSERT_TRUE(vx::testing::WaitUntil([&] { return port.drained(); }, 500));
  EXPECT_EQ(port.Frames(), (std::vector<std::vector<BYTE>>{{0x81, 0x0F, 0x7F, 0x00, 0x01}}));
}

INSTANTIATE_TEST_SUITE_P(Claims, OverstatedReadTest, ::testing::Values(4u, 4096u, 0xFFFFFFFFu));

class Ps2CountTest : public ::testing::TestWithParam<DWORD> {};

TEST_P(Ps2CountTest, AnOverstatedReadCountLeavesThePortWorking) {
  vx::testing::ControllerFixture controller(Attachment::Ps2);
  controller.ps2()->ReportBytes(CPS2Port::kRequestRead, GetParam());
  {
    auto port = std::make_unique<Recording<CPS2Port>>("PS2AUX");
    port->Connect();
    ASSERT_TRUE(port->IsOpen());
    const size_t first = controller.ps2()->RequestCount(CPS2Port::kRequestRead);
    // A sleep: the span itself is measured (polls or processor time over real time).
    std::this_thread::sleep_for(100ms);
    EXPECT_GT(controller.ps2()->RequestCount(CPS2Port::kRequestRead), first) << "the reader went on polling";
    const auto start = Clock::now();
    port.reset();
    EXPECT_LT(Clock::now() - start, vx::testing::kStopLate);
  }
  EXPECT_EQ(controller.ps2()->ContextsReturned(), controller.ps2()->ContextsHandedOut());
}

INSTANTIATE_TEST_SUITE_P(Claims, Ps2CountTest, ::testing::Values(4096u, 0xFFFFFFFFu));

}  // namespace
