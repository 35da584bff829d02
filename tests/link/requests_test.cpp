// Requests against the simulated controller: answers, capacities, wrong
// letters and late answers, on every attachment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "link/pnp_port.h"
#include "link/ps2_port.h"
#include "port_access.h"
#include "reader_barrier.h"
#include "support/controller_fixture.h"
#include "support/timing.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using vx::testbed::AnswerFault;
using vx::testbed::Bytes;
using vx::testing::Attachment;
using Clock = std::chrono::steady_clock;

// Runs each TEST_P against an open port of the class that matches the attachment parameter, with
// the simulated controller behind it. Tests use port() for requests and WithRecording to look at
// what the port stored.
class RequestTest : public vx::testing::ControllerTest {
 protected:
  void SetUp() override {
    // The base fixture goes first because portName() is needed to construct the port.
    ControllerTest::SetUp();
    if (GetParam() == Attachment::Ps2) {
      port_ = std::make_unique<Recording<CPS2Port>>(portName());
    } else if (GetParam() == Attachment::PnP) {
      port_ = std::make_unique<Recording<CPnPPort>>(portName());
    } else {
      port_ = std::make_unique<Recording<CPort>>(portName(), 9600);
    }
    port().Connect();
    ASSERT_TRUE(port().IsOpen());
  }
  void TearDown() override {
    // The port goes before the base fixture is torn down, the reverse of SetUp.
    port_.reset();
    ControllerTest::TearDown();
  }
  CPort& port() { return *port_; }
  // The recording side of whichever class was made.
  template <typename F>
  void WithRecording(F f) {
    // The callback must return void. An ASSERT that fails inside it leaves only the callback, and
    // the test body carries on after WithRecording.
    if (auto* p = dynamic_cast<Recording<CPS2Port>*>(port_.get())) return f(*p);
    if (auto* p = dynamic_cast<Recording<CPnPPort>*>(port_.get())) return f(*p);
    f(*dynamic_cast<Recording<CPort>*>(port_.get()));
  }

 private:
  std::unique_ptr<CPort> port_;
};

TEST_P(RequestTest, TextAnswerAndStoredResponse) {
  firmware().SetVersion("1.23");
  CString text("untouched");
  EXPECT_EQ(port().QueryText('D', 'D', &text), TRUE);
  EXPECT_STREQ(static_cast<const char*>(text), "1.23");
  EXPECT_EQ(firmware().ReceivedBytes(), (Bytes{0x0A, 0x01, 'D'}));
  // A zero payload byte ends the text early, not the stored bytes.
  firmware().SetModel(std::string("1\0" "2", 3));
  EXPECT_EQ(port().QueryText('E', 'E', &text), TRUE);
  EXPECT_STREQ(static_cast<const char*>(text), "1");
  WithRecording([](auto& p) {
    EXPECT_EQ(p.responseLength, 4u);
    EXPECT_EQ(0, std::memcmp(p.responseBytes, "1\0" "2", 4));
    EXPECT_EQ(p.awaitedCommand, 0) << "restored after the request";
    EXPECT_EQ(p.responseEvent, nullptr);
    EXPECT_TRUE(vx::testing::WaitUntil([&] { return p.responseSetting.load() == nullptr; }))
        << "the reader lets go of the request's event";
  });
}

TEST_P(RequestTest, ByteAnswersHonourTheCapacity) {
  firmware().SetEepromWord(5, 0x1234);
  firmware().SetThreshold({9, 8, 7, 6});
  BYTE bytes[32];
  std::memset(bytes, 0xEE, sizeof bytes);
  DWORD capacity = 32;
  EXPECT_EQ(port().QueryBytes('C', 'C', 5, bytes, &capacity), TRUE);
  EXPECT_EQ(capacity, 4u);
  // The word number 5, then 0x1234 low byte first, then a zero. The fifth byte still holds the
  // 0xEE fill, so nothing was written past the four reported.
  EXPECT_EQ(Bytes(bytes, bytes + 5), (Bytes{0x05, 0x34, 0x12, 0x00, 0xEE}));

  std::memset(bytes, 0xEE, sizeof bytes);
  // Two bytes cannot hold the four-byte answer. The request still returns TRUE, so a caller has to
  // look at the count: it comes back 0 and the buffer keeps its fill.
  capacity = 2;
  EXPECT_EQ(port().QueryBytes('C', 'C', 5, bytes, &capacity), TRUE) << "answered, too long for the caller";
  EXPECT_EQ(capacity, 0u);
  EXPECT_EQ(bytes[0], 0xEE);

  capacity = 4;
  EXPECT_EQ(port().QueryFour('M', 'H', bytes, &capacity), TRUE);
  // The count returned exceeds both the capacity passed in and the four threshold values, so only
  // the first four bytes are compared.
  EXPECT_EQ(capacity, 5u);
  EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{9, 8, 7, 6}));

  firmware().SetProcedure('P', 0ms, 7);
  BYTE status = 0;
  EXPECT_EQ(port().QueryStatus('P', 'O', &status), TRUE);
  EXPECT_EQ(status, 7);

  EXPECT_EQ(port().WriteParameter(9, 0xABCD, 200), TRUE);
  EXPECT_EQ(firmware().EepromWord(9), 0xABCD);
  const auto commands = firmware().Commands();
  ASSERT_FALSE(commands.empty());
  // Word 9 followed by 0xABCD low byte first, the same order in which the read above returned its
  // word.
  EXPECT_EQ(commands.back().payload, (Bytes{9, 0xCD, 0xAB}));
}

TEST_P(RequestTest, LateAnswerFailsTheRequestAndIsStillDispatched) {
  AnswerFault fault;
  // Later than the 1500 ms Probe waits, so the request has failed about 200 ms before its answer
  // arrives.
  fault.delay = 1700ms;
  firmware().SetFault('A', fault);
  const auto start = Clock::now();
  EXPECT_EQ(port().Probe(), FALSE);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 1500ms - vx::testing::kWaitEarly);
  EXPECT_LT(took, 1500ms + vx::testing::kLate);
  // The barrier follows the late answer: once it is dispatched, so is all before it.
  ASSERT_TRUE(firmware().WaitIdle(2s));
  firmware().Inject(BarrierPacket());
  WithRecording([](auto& p) {
    ASSERT_TRUE(vx::testing::WaitUntil([&] {
      // One snapshot serves both checks, so the frame compared belongs to the list found not
      // empty.
      const auto frames = p.Frames();
      return !frames.empty() && frames.back() == BarrierFrame();
    }));
    auto frames = p.Frames();
    // With the barrier removed, exactly one frame must remain: the late 'A' answer, dispatched
    // once.
    frames.pop_back();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (std::vector<BYTE>{'A', 0}));
    EXPECT_EQ(p.responseLength, 0u) << "a late answer is not stored";
  });
}

// The TEST_P bodies above run once for each attachment; the tests below use the serial one alone.
INSTANTIATE_TEST_SUITE_P(Attachments, RequestTest, ::testing::ValuesIn(vx::testing::AllAttachments()),
                         vx::testing::AttachmentParamName);

// The controller does answer 'D', but under the letter 'Z'. The request must wait out its full 2
// seconds and leave the caller's text as it was.
TEST(Request, WrongLetterIsNoAnswer) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  AnswerFault fault;
  fault.letter = 'Z';
  controller.firmware().SetFault('D', fault);
  CPort port(controller.portName().c_str(), 9600);
  port.Connect();
  CString text("untouched");
  const auto start = Clock::now();
  EXPECT_EQ(port.QueryText('D', 'D', &text), FALSE);
  EXPECT_GE(Clock::now() - start, 2s - vx::testing::kWaitEarly);
  EXPECT_STREQ(static_cast<const char*>(text), "untouched");
}

// Without Connect, Probe has to fail before writing anything, which the empty receive log
// confirms.
TEST(Request, ProbeOnAClosedPortReturnsAtOnceAndSendsNothing) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  CPort port(controller.portName().c_str(), 9600);  // not connected
  const auto start = Clock::now();
  EXPECT_EQ(port.Probe(), FALSE);
  EXPECT_LT(Clock::now() - start, vx::testing::kUnwaitedLate);  // not the 1.5 s wait for an answer
  EXPECT_TRUE(controller.firmware().ReceivedBytes().empty());
}

}  // namespace
