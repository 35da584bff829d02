// The simulated controller on its own: what it answers, how it fails on
// demand, and how it turns touches into reports.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "testbed/controller/controller_firmware.h"

namespace {

using vx::testbed::AnswerFault;
using vx::testbed::Bytes;
using vx::testbed::ControllerFirmware;
using namespace std::chrono_literals;

// Collects what the firmware sends to the host.
class HostLine {
 public:
  // The sink captures this object, so a HostLine has to stay where it was built and be declared
  // after the firmware it listens to, which its destructor still calls.
  explicit HostLine(ControllerFirmware& firmware) : firmware_(firmware) {
    firmware_.SetSink([this](const uint8_t* b, size_t n) {
      // Receive tests the byte count under the same mutex, so an append cannot slip in between its
      // test and its sleep and leave it waiting for a wake-up that has passed.
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.insert(bytes_.end(), b, b + n);
      arrived_.notify_all();
    });
  }
  // Detached in the destructor body, while the mutex, the condition and the bytes that the sink
  // uses still exist.
  ~HostLine() { firmware_.SetSink(nullptr); }
  void Send(const Bytes& bytes) { firmware_.HostWrite(bytes.data(), bytes.size()); }
  // Waits for at least COUNT bytes (or the time-out) and returns what is there.
  Bytes Receive(size_t count, std::chrono::milliseconds timeout = 1000ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The result of the wait is ignored: on a time-out the caller gets whatever came and its
    // comparison fails. Nothing is consumed, so a later call returns the same bytes again until
    // Clear.
    arrived_.wait_for(lock, timeout, [&] { return bytes_.size() >= count; });
    return bytes_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.clear();
  }

 private:
  ControllerFirmware& firmware_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  Bytes bytes_;
};

// The length byte counts the letter and the payload, not itself or the 0x0A: Packet('C', {5}) is
// 0A 02 43 05. A payload has to stay below 255 bytes, or the sum no longer fits the byte.
Bytes Packet(uint8_t letter, const Bytes& payload = {}) {
  Bytes p{0x0A, static_cast<uint8_t>(payload.size() + 1), letter};
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Firmware, AnswersFromItsState) {
  ControllerFirmware firmware;
  firmware.SetVersion("1.23");
  firmware.SetModel("TX");
  firmware.SetType("R");
  // Words travel low byte first, so 0x1234 at index 5 is answered as 5, 0x34, 0x12.
  firmware.SetEepromWord(5, 0x1234);
  firmware.SetThreshold({1, 2, 3, 4});
  firmware.SetValidation({7, 8});
  // The last argument comes back as the payload of the closing answer: 0 in the 'O' that answers
  // 'P', 9 in the 'P' that answers 'Q'. The letter 'P' is thus both a command and an answer.
  firmware.SetProcedure('P', 0ms, 0);
  firmware.SetProcedure('Q', 0ms, 9);
  // The rows share one firmware and run in order: the second 'C' row reads the word that the 'B'
  // row before it wrote.
  const struct {
    Bytes command;
    Bytes answer;
  } table[] = {
      {Packet('A'), Packet('A')},
      {Packet('D'), Packet('D', {'1', '.', '2', '3'})},
      {Packet('E'), Packet('E', {'T', 'X'})},
      {Packet('F'), Packet('F', {'R'})},
      {Packet('C', {5}), Packet('C', {5, 0x34, 0x12})},
      {Packet('d', {0}), Packet('W', {7, 8})},
      {Packet('M'), Packet('H', {1, 2, 3, 4})},
      {Packet('B', {9, 0xCD, 0xAB}), Packet('X', {9})},
      {Packet('C', {9}), Packet('C', {9, 0xCD, 0xAB})},  // the word just written
      {Concat(Packet('P'), {0x00}), Packet('O', {0})},   // trailing zero ignored
      {Packet('Q'), Packet('P', {9})},
  };
  HostLine line(firmware);
  for (const auto& row : table) {
    // Without this, Receive would find the previous answer still there and return it at once.
    line.Clear();
    line.Send(row.command);
    EXPECT_EQ(line.Receive(row.answer.size()), row.answer) << "command " << row.command[2];
  }
  // Set commands change state and answer nothing.
  line.Clear();
  line.Send(Packet('N', {9, 8, 7, 6}));
  line.Send(Packet('T', {1, 1, 2, 2}));
  line.Send(Packet('R', {0, 0x2C}));
  // These commands give no answer to wait for, so the state may only be read once the firmware has
  // worked through them.
  ASSERT_TRUE(firmware.WaitIdle(1s));
  EXPECT_EQ(firmware.Threshold(), (Bytes{9, 8, 7, 6}));
  EXPECT_EQ(firmware.AgcLimit(), (Bytes{1, 1, 2, 2}));
  EXPECT_EQ(firmware.AgcGain(), (Bytes{0, 0x2C}));
  EXPECT_TRUE(line.Receive(1, 50ms).empty());
  EXPECT_EQ(firmware.CommandLetters().back(), 'R');
}

TEST(Firmware, FaultsOnDemand) {
  struct Row {
    const char* name;
    std::function<void(ControllerFirmware&)> arrange;
    Bytes command;
    Bytes answer;  // empty: silence
  };
  // In the word index row the host asks for word 3 and is told 7, with 0x07, 0x10 as the word
  // 0x1007. This matches the 0x1002 expected of the untouched word 2 at the end of the test.
  const Row table[] = {
      {"silent", [](ControllerFirmware& f) { f.SetSilent(true); }, Packet('A'), {}},
      {"silent for one letter", [](ControllerFirmware& f) {
         AnswerFault fault;
         fault.silent = true;
         f.SetFault('D', fault);
       }, Packet('D'), {}},
      {"wrong letter",
       [](ControllerFirmware& f) {
         AnswerFault fault;
         fault.letter = 'Z';
         f.SetFault('A', fault);
       },
       Packet('A'), Packet('Z')},
      {"garbage and an over-long length byte",
       [](ControllerFirmware& f) {
         AnswerFault fault;
         fault.garbageBefore = {0x55, 0x90};
         // Only the length byte lies: it says 0x20 where 1 would be true, and still a single byte
         // follows it.
         fault.lengthByte = 0x20;
         f.SetFault('A', fault);
       },
       Packet('A'), {0x55, 0x90, 0x0A, 0x20, 'A'}},
      {"another word index", [](ControllerFirmware& f) { f.SetWordIndexAnswer(3, 7); }, Packet('C', {3}),
       Packet('C', {7, 0x07, 0x10})},
      {"missing acknowledgement", [](ControllerFirmware& f) { f.DropWriteAcknowledgement(2); },
       Packet('B', {2, 1, 1}), {}},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    // A new firmware for each row, so that no fault carries over into the next one.
    ControllerFirmware firmware;
    HostLine line(firmware);
    row.arrange(firmware);
    line.Send(row.command);
    // Silence needs its own branch: Receive(0) would be satisfied at once and prove nothing, while
    // asking for one byte waits out the full 100 ms.
    if (row.answer.empty()) {
      EXPECT_TRUE(line.Receive(1, 100ms).empty());
    } else {
      EXPECT_EQ(line.Receive(row.answer.size()), row.answer);
    }
  }
  ControllerFirmware firmware;
  firmware.DropWriteAcknowledgement(2);
  HostLine line(firmware);
  line.Send(Packet('B', {2, 1, 1}));
  // Without this wait the word could still be unchanged merely because the command had not been
  // handled yet. Had the write been applied, the word would be 0x0101.
  ASSERT_TRUE(firmware.WaitForCommands(1, 1s));
  EXPECT_EQ(firmware.EepromWord(2), 0x1002) << "an unacknowledged write is not applied";
}

TEST(Firmware, LateAnswerLeavesAfterItsDelay) {
  ControllerFirmware firmware;
  constexpr auto kDelay = 300ms;
  AnswerFault fault;
  fault.delay = kDelay;
  firmware.SetFault('A', fault);
  HostLine line(firmware);
  const auto start = std::chrono::steady_clock::now();
  line.Send(Packet('A'));
  // Half the delay: an answer sent at once would show up here, and the margin to 300 ms leaves
  // room for a slow machine.
  EXPECT_TRUE(line.Receive(1, 150ms).empty());
  EXPECT_EQ(line.Receive(3, 2s), Packet('A'));
  // The firmware counts the delay on this clock from the packet's arrival,
  // after START: the span is no shorter, less a little for rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, kDelay - 10ms);
}

TEST(Firmware, TouchesBecomeReportsAtTheReportRate) {
  ControllerFirmware firmware;
  constexpr auto kPeriod = 10ms;
  firmware.SetReportPeriod(kPeriod);
  HostLine line(firmware);
  const auto start = std::chrono::steady_clock::now();
  firmware.Touch(2047, 1, 3);
  firmware.Release();
  ASSERT_TRUE(firmware.WaitIdle(2s));
  // Each coordinate is split into 7-bit halves, high half first: 2047 = 15 * 128 + 127 gives 0F
  // 7F, and 1 gives 00 01. Bit 0 of the first byte is the touch state; the release repeats the
  // last position.
  const Bytes touching{0x81, 0x0F, 0x7F, 0x00, 0x01};
  const Bytes released{0x80, 0x0F, 0x7F, 0x00, 0x01};
  Bytes expected;
  for (int i = 0; i < 3; ++i) expected = Concat(expected, touching);
  expected = Concat(expected, released);
  // Four reports of five bytes: the three that Touch asks for with its last argument, then one for
  // the release.
  EXPECT_EQ(line.Receive(20), expected);
  EXPECT_EQ(firmware.ReportsSent(), 4u);
  // Three periods between four reports, less a little for rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3 * kPeriod - 2ms);
}

TEST(Firmware, PacingSpacesBytesAtTheLineRate) {
  ControllerFirmware firmware;
  firmware.SetLinePacing(true);
  HostLine line(firmware);
  const auto start = std::chrono::steady_clock::now();
  firmware.Inject(Bytes(40, 0x55));
  EXPECT_EQ(line.Receive(40, 2s).size(), 40u);
  // The bound has 40 byte times for 40 bytes, not 39 gaps, so the first byte has to take its time
  // on the line as well.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 40 * ControllerFirmware::kByteTime - 1ms);
}

}  // namespace
