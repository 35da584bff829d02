// Every controller command export on every attachment: the bytes it sends (the
// firmware's log), its result and what it hands back.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "Vantrix.h"
#include "framework/cstring.h"
#include "support/controller_fixture.h"
#include "support/timing.h"

namespace {

using namespace std::chrono_literals;
using vx::testbed::Bytes;
using vx::testbed::ControllerFirmware;
using vx::testing::Attachment;
using Clock = std::chrono::steady_clock;

// Passes the object itself, not a copy, so what the export assigns lands in text. It relies on
// CString being a single pointer.
VantrixString* AsOutput(CString& text) { return reinterpret_cast<VantrixString*>(&text); }

// Takes the word index, the first payload byte, from each 'B' command in the order received.
// Comparing the result therefore checks order and repeats too, and writes that were never
// acknowledged are included.
std::vector<uint8_t> WrittenIndices(const ControllerFirmware& firmware) {
  std::vector<uint8_t> indices;
  for (const auto& c : firmware.Commands()) {
    if (c.letter == 'B' && !c.payload.empty()) indices.push_back(c.payload[0]);
  }
  return indices;
}

// Both ends are included: Range(0, 7) gives eight values.
std::vector<uint8_t> Range(int first, int last) {
  std::vector<uint8_t> v;
  for (int i = first; i <= last; ++i) v.push_back(static_cast<uint8_t>(i));
  return v;
}

struct CommandCase {
  const char* name;
  // Runs after the firmware's words and the sentinels have their defaults, so it can replace
  // single values.
  std::function<void(ControllerFirmware&)> arrange;
  // Calls the export on PORT; may check what it handed back.
  std::function<int(const char* port)> call;
  int result;
  // An empty list switches the comparison off and does not mean silence. A case that expects no
  // traffic must test that in check, as gain calibration does.
  Bytes sent;  // exactly these bytes, unless empty
  std::function<void(const ControllerFirmware&)> check;
};

// The cases' functions share these destinations, so Sentinels has to run before each case;
// otherwise a value left by an earlier one could pass for a result.
WORD g_words[64];
CString g_text;
// A destination of 4 bytes with 4 more behind it that nothing may write.
uint8_t g_bytes[8];

// The words the update exports are given: 0x2000 + word number.
const WORD* UpdateWords() {
  // Static, so the returned pointer outlives the call. The values differ from the firmware's
  // defaults of 0x1000 + index: word 8 would read 0x2008 if it were sent and stays 0x1008 if not.
  static WORD words[64];
  for (int i = 0; i < 64; ++i) words[i] = static_cast<WORD>(0x2000 + i);
  return words;
}

void Sentinels() {
  // 0xEEEE is neither a default nor an update value, so a slot that still holds it was not
  // written.
  for (WORD& w : g_words) w = 0xEEEE;
  std::memset(g_bytes, 0xEE, sizeof g_bytes);
  g_text = "untouched";
}

// In the framed commands 0x0A comes first, then a length that counts the letter and its payload,
// then those bytes: 0x0A 0x02 'C' 0x05 asks for word 5. Words travel low byte first, so 0xABCD
// goes out as 0xCD 0xAB. The gain command sends mode 1 as 0x00 and mode 0 as 0x01, and only the
// low byte of its value: 300 is 0x012C and goes out as 0x2C.
std::vector<CommandCase> Cases() {
  // Cases with nothing to arrange or check still need a function, because calling an empty
  // std::function throws.
  auto none = [](ControllerFirmware&) {};
  auto nocheck = [](const ControllerFirmware&) {};
  return {
      {"probe", none, [](const char* p) { return IsControllerOnCommPort(p); }, 1, {0x0A, 0x01, 'A'}, nocheck},
      {"firmware version", [](ControllerFirmware& f) { f.SetVersion("1.23"); },
       [](const char* p) { return GetFirmwareVersion(p, 0, AsOutput(g_text)); }, 1, {0x0A, 0x01, 'D'},
       [](const ControllerFirmware&) { EXPECT_STREQ(static_cast<const char*>(g_text), "1.23"); }},
      {"model", [](ControllerFirmware& f) { f.SetModel("TX-9"); },
       [](const char* p) { return GetControllerModel(p, 0, AsOutput(g_text)); }, 1, {0x0A, 0x01, 'E'},
       [](const ControllerFirmware&) { EXPECT_STREQ(static_cast<const char*>(g_text), "TX-9"); }},
      {"type", [](ControllerFirmware& f) { f.SetType("R"); },
       [](const char* p) { return GetControllerType(p, 0, AsOutput(g_text)); }, 1, {0x0A, 0x01, 'F'},
       [](const ControllerFirmware&) { EXPECT_STREQ(static_cast<const char*>(g_text), "R"); }},
      {"threshold validation", [](ControllerFirmware& f) { f.SetValidation({7, 8}); },
       [](const char* p) { return ValidateThouchThreshold(p, 0, g_bytes); }, 1, {0x0A, 0x02, 'd', 0x00},
       [](const ControllerFirmware&) { EXPECT_EQ(Bytes(g_bytes, g_bytes + 4), (Bytes{7, 8, 0, 0xEE})); }},
      {"threshold", [](ControllerFirmware& f) { f.SetThreshold({1, 2, 3, 4}); },
       [](const char* p) { return GetThreshold(p, 0, g_bytes); }, 1, {0x0A, 0x01, 'M'},
       [](const ControllerFirmware&) { EXPECT_EQ(Bytes(g_bytes, g_bytes + 4), (Bytes{1, 2, 3, 4})); }},
      {"threshold validation of 3 bytes", [](ControllerFirmware& f) { f.SetValidation({7, 8, 9}); },
       [](const char* p) { return ValidateThouchThreshold(p, 0, g_bytes); }, 1, {0x0A, 0x02, 'd', 0x00},
       [](const ControllerFirmware&) { EXPECT_EQ(Bytes(g_bytes, g_bytes + 8), (Bytes{7, 8, 9, 0, 0xEE, 0xEE, 0xEE, 0xEE})); }},
      // Answers too long for the 4 bytes: answered, and nothing is written.
      {"threshold validation too long", [](ControllerFirmware& f) { f.SetValidation({7, 8, 9, 10}); },
       [](const char* p) { return ValidateThouchThreshold(p, 0, g_bytes); }, 1, {0x0A, 0x02, 'd', 0x00},
       [](const ControllerFirmware&) { EXPECT_EQ(Bytes(g_bytes, g_bytes + 8), Bytes(8, 0xEE)); }},
      {"threshold too long",
       [](ControllerFirmware& f) {
         // Four regular bytes and one extra make a 5-byte answer, one more than fits. The
         // validation export puts a zero behind its answer, so its limit is 3 bytes and 4 are
         // already too many. Both exports still return 1, so that result does not prove that the
         // buffer was filled.
         f.SetThreshold({1, 2, 3, 4});
         vx::testbed::AnswerFault longer;
         longer.extraPayload = {5};
         f.SetFault('M', longer);
       },
       [](const char* p) { return GetThreshold(p, 0, g_bytes); }, 1, {0x0A, 0x01, 'M'},
       [](const ControllerFirmware&) { EXPECT_EQ(Bytes(g_bytes, g_bytes + 8), Bytes(8, 0xEE)); }},
      {"one EEPROM word", [](ControllerFirmware& f) { f.SetEepromWord(5, 0x1234); },
       [](const char* p) { return GetEEPROM(p, 0, 5, g_bytes); }, 1, {0x0A, 0x02, 'C', 0x05},
       [](const ControllerFirmware&) { EXPECT_EQ(Bytes(g_bytes, g_bytes + 3), (Bytes{0x34, 0x12, 0xEE})); }},
      {"EEPROM word answered for another index", [](ControllerFirmware& f) { f.SetWordIndexAnswer(5, 6); },
       [](const char* p) { return GetEEPROM(p, 0, 5, g_bytes); }, 1, {0x0A, 0x02, 'C', 0x05},
       [](const ControllerFirmware&) { EXPECT_EQ(g_bytes[0], 0xEE); }},
      {"set threshold", none,
       [](const char* p) {
         // Four different values, so a swapped or repeated byte would show in the frame and in the
         // stored threshold.
         const uint8_t four[] = {9, 8, 7, 6};
         return SetThreshold(p, 0, four);
       },
       1, {0x0A, 0x05, 'N', 9, 8, 7, 6},
       [](const ControllerFirmware& f) { EXPECT_EQ(f.Threshold(), (Bytes{9, 8, 7, 6})); }},
      {"set AGC limit", none,
       [](const char* p) {
         const uint8_t four[] = {1, 2, 3, 4};
         return SetAGCLimit(p, 0, four);
       },
       1, {0x0A, 0x05, 'T', 1, 2, 3, 4}, nocheck},
      {"AGC gain, mode 1, value 300", none, [](const char* p) { return SetAGCGain(p, 0, 1, 300); }, 1,
       {0x0A, 0x03, 'R', 0x00, 0x2C}, nocheck},
      {"AGC gain, mode 0", none, [](const char* p) { return SetAGCGain(p, 0, 0, 5); }, 1,
       {0x0A, 0x03, 'R', 0x01, 0x05}, nocheck},
      {"raw bytes unchanged", none,
       [](const char* p) {
         // The leading 0x55 stands before any 0x0A, and the log must match the array exactly: this
         // export adds no header or length of its own.
         const uint8_t raw[] = {0x55, 0x0A, 0x01, 'Z'};
         return WriteTouchCmd(p, 0, raw, 4);
       },
       1, {0x55, 0x0A, 0x01, 'Z'}, nocheck},
      {"4-point procedure", [](ControllerFirmware& f) { f.SetProcedure('P', 50ms, 1); },
       [](const char* p) { return HW4PtCalibration(p, 0); }, 1, {0x0A, 0x01, 'P', 0x00}, nocheck},
      {"4-point procedure, status 0", [](ControllerFirmware& f) { f.SetProcedure('P', 0ms, 0); },
       [](const char* p) { return HW4PtCalibration(p, 0); }, 0, {0x0A, 0x01, 'P', 0x00}, nocheck},
      // The answer's length byte counts its letter only: no status byte, status 0.
      {"4-point procedure answered without a payload",
       [](ControllerFirmware& f) {
         // The firmware is set to report status 1, but the length byte excludes it. The result 0
         // shows that a status outside the stated length is not used.
         f.SetProcedure('P', 0ms, 1);
         vx::testbed::AnswerFault bare;
         bare.lengthByte = 1;
         f.SetFault('P', bare);
       },
       [](const char* p) { return HW4PtCalibration(p, 0); }, 0, {0x0A, 0x01, 'P', 0x00}, nocheck},
      {"stray collection", [](ControllerFirmware& f) { f.SetProcedure('Q', 0ms, 3); },
       [](const char* p) { return StrayCollection(p, 0); }, 1, {0x0A, 0x01, 'Q', 0x00}, nocheck},
      {"one EEPROM write", none, [](const char* p) { return UpdateEEPROMContext(p, 9, 0xABCD, 0); }, 1,
       {0x0A, 0x04, 'B', 9, 0xCD, 0xAB}, [](const ControllerFirmware& f) { EXPECT_EQ(f.EepromWord(9), 0xABCD); }},
      {"4-point words", none, [](const char* p) { return UpdateEEPROM4PtContext(p, UpdateWords(), 0); }, 1, {},
       [](const ControllerFirmware& f) {
         // Nine writes: words 0 to 7, then word 63 last.
         auto expected = Range(0, 7);
         expected.push_back(63);
         EXPECT_EQ(WrittenIndices(f), expected);
         EXPECT_EQ(f.EepromWord(63), 0x2000 + 63);
         EXPECT_EQ(f.EepromWord(8), 0x1008) << "not sent";
       }},
      {"4-point words, word 2 unacknowledged", [](ControllerFirmware& f) { f.DropWriteAcknowledgement(2); },
       [](const char* p) { return UpdateEEPROM4PtContext(p, UpdateWords(), 0); }, 0, {},
       [](const ControllerFirmware& f) { EXPECT_EQ(WrittenIndices(f), Range(0, 2)); }},
      {"control words", none, [](const char* p) { return UpdateEEPROMControlContext(p, UpdateWords(), 0); }, 1, {},
       [](const ControllerFirmware& f) {
         // Eight writes. Word 41 goes out ahead of 57 to 63, hence the insertion at the front.
         auto expected = Range(57, 63);
         expected.insert(expected.begin(), 41);
         EXPECT_EQ(WrittenIndices(f), expected);
       }},
      {"25-point words", none, [](const char* p) { return UpdateEEPROM25PtContext(p, UpdateWords(), 0); }, 1, {},
       [](const ControllerFirmware& f) {
         // Forty-three writes: the 41 words from 0 to 40, then 58, then 63.
         auto expected = Range(0, 40);
         expected.push_back(58);
         expected.push_back(63);
         EXPECT_EQ(WrittenIndices(f), expected);
         EXPECT_EQ(f.EepromWord(40), 0x2000 + 40);
       }},
      // The 25-point update's three ways out: a word of 0 to 40, word 58, word 63.
      {"25-point words, word 5 unacknowledged", [](ControllerFirmware& f) { f.DropWriteAcknowledgement(5); },
       [](const char* p) { return UpdateEEPROM25PtContext(p, UpdateWords(), 0); }, 0, {},
       [](const ControllerFirmware& f) { EXPECT_EQ(WrittenIndices(f), Range(0, 5)); }},
      {"25-point words, word 58 unacknowledged", [](ControllerFirmware& f) { f.DropWriteAcknowledgement(58); },
       [](const char* p) { return UpdateEEPROM25PtContext(p, UpdateWords(), 0); }, 0, {},
       [](const ControllerFirmware& f) {
         // The unacknowledged word 58 is in the log because it was sent; word 63 is missing
         // because the update stops there.
         auto expected = Range(0, 40);
         expected.push_back(58);
         EXPECT_EQ(WrittenIndices(f), expected);
       }},
      {"25-point words, word 63 unacknowledged", [](ControllerFirmware& f) { f.DropWriteAcknowledgement(63); },
       [](const char* p) { return UpdateEEPROM25PtContext(p, UpdateWords(), 0); }, 0, {},
       [](const ControllerFirmware& f) {
         auto expected = Range(0, 40);
         expected.push_back(58);
         expected.push_back(63);
         EXPECT_EQ(WrittenIndices(f), expected);
         // Nothing is rolled back on failure: word 58 keeps its new value although the export
         // returns 0, while word 63 still has its default 0x103F.
         EXPECT_EQ(f.EepromWord(58), 0x2000 + 58);
         EXPECT_EQ(f.EepromWord(63), 0x1000 + 63) << "not applied";
       }},
      {"first block, word 3 answered as word 7", [](ControllerFirmware& f) { f.SetWordIndexAnswer(3, 7); },
       [](const char* p) { return GetAuthenicationInfo(p, g_words, 0); }, 1, {},
       [](const ControllerFirmware& f) {
         // One misnumbered answer does not end the block: all 64 words are asked for. The answer
         // is not stored under the index that was requested, so slot 3 keeps its sentinel, and
         // slot 7 ends with word 7's own value.
         EXPECT_EQ(f.Commands().size(), 64u);
         EXPECT_EQ(g_words[3], 0xEEEE);
         EXPECT_EQ(g_words[7], 0x1007);
         EXPECT_EQ(g_words[0], 0x1000);
         EXPECT_EQ(g_words[63], 0x1000 + 63);
       }},
      {"second block ignores an index below 64", [](ControllerFirmware& f) { f.SetWordIndexAnswer(66, 2); },
       [](const char* p) { return GetAuthenicationInfoSecondBlock(p, g_words, 0); }, 1, {},
       [](const ControllerFirmware& f) {
         // This block asks for words 64 to 127 and stores each at its index less 64. The answer
         // numbered 2 would land at -62, so it must be dropped, and slot 2, meant for word 66,
         // stays untouched.
         EXPECT_EQ(f.Commands().size(), 64u);
         // The braces make a payload of one byte with the value 64, not 64 bytes.
         EXPECT_EQ(f.Commands()[0].payload, Bytes{64});
         EXPECT_EQ(g_words[2], 0xEEEE);
         EXPECT_EQ(g_words[0], 0x1000 + 64);
         EXPECT_EQ(g_words[63], 0x1000 + 127);
       }},
      {"first block skips answers of another shape",
       [](ControllerFirmware& f) {
         // The fault applies to the letter 'C' and so to every read of the block. Each answer is a
         // byte too long and is skipped, yet the loop goes on to 64 commands and the result is 1
         // with no word stored.
         vx::testbed::AnswerFault longer;
         longer.extraPayload = {0x99};
         f.SetFault('C', longer);
       },
       [](const char* p) { return GetAuthenicationInfo(p, g_words, 0); }, 1, {},
       [](const ControllerFirmware& f) {
         EXPECT_EQ(f.Commands().size(), 64u);
         EXPECT_EQ(g_words[0], 0xEEEE);
         EXPECT_EQ(g_words[63], 0xEEEE);
       }},
      {"first block stops at the first unanswered word",
       [](ControllerFirmware& f) { f.SilenceWordRead(2); },
       [](const char* p) { return GetAuthenicationInfo(p, g_words, 0); }, 0, {},
       [](const ControllerFirmware& f) {
         // Words 0, 1 and 2 were asked for, and the silence on word 2 ended the loop. After a
         // result of 0 the caller's array may be partly filled.
         EXPECT_EQ(f.Commands().size(), 3u);
         EXPECT_EQ(g_words[1], 0x1001) << "words read so far are kept";
         EXPECT_EQ(g_words[2], 0xEEEE);
       }},
      {"gain calibration", none, [](const char*) { return GainCalibration(); }, 1, {},
       [](const ControllerFirmware& f) { EXPECT_TRUE(f.ReceivedBytes().empty()); }},
  };
}

const std::vector<CommandCase>& AllCases() {
  // Built once, on first use, so the count, the test names and the test bodies all index the same
  // table.
  static const std::vector<CommandCase> cases = Cases();
  return cases;
}

// One case of the table on one attachment.
using CommandParam = std::tuple<Attachment, size_t>;

class CommandTest : public ::testing::TestWithParam<CommandParam> {
 protected:
  // The attachment comes from the test parameter, so the controller is created here for each test.
  void SetUp() override { controller_ = std::make_unique<vx::testing::ControllerFixture>(std::get<0>(GetParam())); }
  void TearDown() override {
    // The controller goes first, then the global text gives up its memory so that nothing carries
    // over to the next test.
    controller_.reset();
    g_text.Empty();
  }
  // This and portName need the controller, so they may be used only between SetUp and TearDown.
  ControllerFirmware& firmware() { return controller_->firmware(); }
  const char* portName() const { return controller_->portName().c_str(); }

 private:
  std::unique_ptr<vx::testing::ControllerFixture> controller_;
};

TEST_P(CommandTest, ExportSendsItsBytesAndReportsItsResult) {
  const CommandCase& c = AllCases()[std::get<1>(GetParam())];
  // Each word's value names its index, so a word in the wrong slot is recognisable. This must come
  // before arrange, which overwrites single words, such as word 5 with 0x1234.
  for (int i = 0; i < ControllerFirmware::kEepromWords; ++i) firmware().SetEepromWord(i, static_cast<uint16_t>(0x1000 + i));
  Sentinels();
  c.arrange(firmware());
  EXPECT_EQ(c.call(portName()), c.result);
  // The log is compared, and check run, before the final probe, whose own bytes would be added to
  // it.
  if (!c.sent.empty()) {
    EXPECT_EQ(firmware().ReceivedBytes(), c.sent);
  }
  c.check(firmware());
  // The call released its port: it opens again.
  EXPECT_EQ(IsControllerOnCommPort(portName()), 1);
}

// "Serial_OneEEPROMWord": the attachment, then the case's words run together.
std::string CommandParamName(const ::testing::TestParamInfo<CommandParam>& info) {
  // Test names may hold only letters, digits and underscores and must be unique, so two cases on
  // one attachment must not differ in punctuation or spacing alone.
  std::string name = std::string(vx::testing::AttachmentName(std::get<0>(info.param))) + "_";
  bool upper = true;
  for (const char* p = AllCases()[std::get<1>(info.param)].name; *p != '\0'; ++p) {
    // The cast matters: a negative char passed to isalnum or toupper is undefined.
    if (std::isalnum(static_cast<unsigned char>(*p)) == 0) {
      // A run of separators only sets the flag again, so "AGC gain, mode 1" becomes
      // "AGCGainMode1".
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
    upper = false;
  }
  return name;
}

// Pairs each attachment with each table index. The upper end of this Range is excluded, unlike
// that of the helper above, so the last index is size() - 1.
INSTANTIATE_TEST_SUITE_P(Attachments, CommandTest,
                         ::testing::Combine(::testing::ValuesIn(vx::testing::CommandAttachments()),
                                            ::testing::Range<size_t>(0, AllCases().size())),
                         CommandParamName);

TEST(Command, PortThatDoesNotOpenFailsAtOnce) {
  const char* name = "VXNOSUCH1";
  // Real buffers are passed, so a result of 0 comes from the port that did not open and not from a
  // missing argument.
  WORD words[64] = {};
  uint8_t four[4] = {1, 2, 3, 4};
  CString text("untouched");
  // Taken before the table, because the exports run while its initialisers are evaluated.
  const auto start = Clock::now();
  // The 19 calls run in the order listed. GainCalibration is absent because it takes no port.
  const struct {
    const char* name;
    int result;
  } results[] = {
      {"probe", IsControllerOnCommPort(name)},
      {"version", GetFirmwareVersion(name, 0, AsOutput(text))},
      {"model", GetControllerModel(name, 0, AsOutput(text))},
      {"type", GetControllerType(name, 0, AsOutput(text))},
      {"first block", GetAuthenicationInfo(name, words, 0)},
      {"second block", GetAuthenicationInfoSecondBlock(name, words, 0)},
      {"one word", UpdateEEPROMContext(name, 1, 2, 0)},
      {"4-point", UpdateEEPROM4PtContext(name, words, 0)},
      {"25-point", UpdateEEPROM25PtContext(name, words, 0)},
      {"control, 0 and not 1", UpdateEEPROMControlContext(name, words, 0)},
      {"validation", ValidateThouchThreshold(name, 0, four)},
      {"threshold", GetThreshold(name, 0, four)},
      {"EEPROM word", GetEEPROM(name, 0, 1, four)},
      {"set threshold", SetThreshold(name, 0, four)},
      {"AGC limit", SetAGCLimit(name, 0, four)},
      {"AGC gain", SetAGCGain(name, 0, 1, 1)},
      {"raw", WriteTouchCmd(name, 0, four, 4)},
      {"4-point procedure", HW4PtCalibration(name, 0)},
      {"stray", StrayCollection(name, 0)},
  };
  for (const auto& r : results) EXPECT_EQ(r.result, 0) << r.name;
  // Only the fixed pauses of the block operations (100 ms, 300 ms) are waited.
  EXPECT_LT(Clock::now() - start, vx::testing::kLate);
  // A failed open must leave the outputs alone: three exports were given this text, and three more
  // would have written to four.
  EXPECT_STREQ(static_cast<const char*>(text), "untouched");
  EXPECT_EQ(four[0], 1);
}

TEST(Command, SilentControllerLeavesTheTextAlone) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  // The port still opens, so the call gets as far as waiting for an answer, unlike with a port
  // that does not exist.
  controller.firmware().SetSilent(true);
  CString text;  // zero-filled object, as a C caller passes it
  const auto start = Clock::now();
  EXPECT_EQ(GetFirmwareVersion(controller.portName().c_str(), 0, AsOutput(text)), 0);
  const auto took = Clock::now() - start;
  // The lower bound shows that the export waited its full 2 seconds, with a small allowance for an
  // early wake; the upper one shows that it did not wait a second time.
  EXPECT_GE(took, 2s - vx::testing::kWaitEarly);
  EXPECT_LT(took, 2s + vx::testing::kLate);
  EXPECT_TRUE(text.IsEmpty());
}

TEST(Command, SerialOnlyMakesPs2AuxASerialPort) {
  // With serialOnly the PS/2 device is opened as a serial port: it takes no
  // private requests then, and the probe goes unanswered.
  vx::testing::ControllerFixture controller(Attachment::Ps2);
  CString text;
  EXPECT_EQ(GetFirmwareVersion("PS2AUX", 1, AsOutput(text)), 0);
  // The count of 0 shows that the private request was not even tried, so the failure above came
  // from the serial path.
  EXPECT_EQ(controller.ps2()->RequestCount(512), 0u);
  // The same device answers once the flag is 0, and the lower-case name shows that the match
  // ignores case. It also shows that the failed serial attempt left the device usable.
  EXPECT_EQ(GetFirmwareVersion("ps2aux", 0, AsOutput(text)), 1);
  EXPECT_EQ(controller.ps2()->RequestCount(512), 1u);
}

}  // namespace
