// Every controller command export against the simulated controller on a real
// serial port: the texts, the EEPROM blocks, threshold and gain, the raw command,
// the probe and the two long procedures; ports that do not exist or are held.
#include <algorithm>
#include <string>

#include "controller_on_port.h"

namespace {

using Commands = ControllerOnPort;

// The text a string object holds.
std::string Text(const VantrixString& s) { return s.text != nullptr ? s.text : ""; }

TEST_F(Commands, ProbeAndTexts) {
  EXPECT_EQ(dll.Get<VX_FN(IsControllerOnCommPort)>("_IsControllerOnCommPort@4")(port), 1);
  struct Case {
    const char* name;
    const char* expected;  // the firmware's texts
  };
  const Case cases[] = {{"_GetFirmwareVersion@12", "1.0"},
                        {"_GetControllerModel@12", "VT-100"},
                        {"_GetControllerType@12", "SERIAL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VantrixString& text = ReusedText();
    auto query = dll.Get<VX_FN(GetFirmwareVersion)>(c.name);
    EXPECT_EQ(query(port, 1, &text), 1);
    EXPECT_EQ(Text(text), c.expected);
    // The same object again: the old text is released, the new one stored.
    EXPECT_EQ(query(port, 0, &text), 1);
    EXPECT_EQ(Text(text), c.expected);
  }
}

TEST_F(Commands, ThresholdRoundTripAndValidation) {
  const uint8_t four[4] = {7, 42, 0x80, 0xFF};
  EXPECT_EQ(dll.Get<VX_FN(SetThreshold)>("_SetThreshold@12")(port, 1, four), 1);
  uint8_t read[4] = {};
  EXPECT_EQ(dll.Get<VX_FN(GetThreshold)>("_GetThreshold@12")(port, 1, read), 1);
  EXPECT_EQ(std::vector<uint8_t>(read, read + 4), std::vector<uint8_t>(four, four + 4));

  uint8_t validation[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(dll.Get<VX_FN(ValidateThouchThreshold)>("_ValidateThouchThreshold@12")(port, 1, validation), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(validation)), "OK1");

  const uint8_t limit[4] = {1, 2, 3, 4};
  EXPECT_EQ(dll.Get<VX_FN(SetAGCLimit)>("_SetAGCLimit@12")(port, 1, limit), 1);
  EXPECT_EQ(dll.Get<VX_FN(SetAGCGain)>("_SetAGCGain@16")(port, 1, 1, 300), 1);
  EXPECT_EQ(dll.Get<VX_FN(GainCalibration)>("GainCalibration")(), 1);
}

TEST_F(Commands, EepromWordsWrittenAreReadBack) {
  auto update = dll.Get<VX_FN(UpdateEEPROMContext)>("UpdateEEPROMContext");
  auto getWord = dll.Get<VX_FN(GetEEPROM)>("_GetEEPROM@16");
  ASSERT_EQ(update(port, 5, 0xBEEF, 1), 1);
  ASSERT_EQ(update(port, 100, 0x1234, 1), 1);
  uint8_t word[2] = {};
  EXPECT_EQ(getWord(port, 1, 5, word), 1);
  EXPECT_EQ(word[0] | word[1] << 8, 0xBEEF);

  WORD first[64] = {}, second[64] = {};
  EXPECT_EQ(dll.Get<VX_FN(GetAuthenicationInfo)>("GetAuthenicationInfo")(port, first, 1), 1);
  EXPECT_EQ(first[5], 0xBEEF);
  EXPECT_EQ(dll.Get<VX_FN(GetAuthenicationInfoSecondBlock)>("GetAuthenicationInfoSecondBlock")(port, second, 1), 1);
  EXPECT_EQ(second[100 - 64], 0x1234);
}

// Each update sequence writes its own words; a block read shows exactly those.
TEST_F(Commands, UpdateSequencesWriteTheirWords) {
  struct Case {
    const char* name;
    std::vector<int> words;
  };
  std::vector<int> grid;
  for (int i = 0; i <= 40; ++i) grid.push_back(i);
  grid.push_back(58);
  grid.push_back(63);
  const Case cases[] = {{"UpdateEEPROM4PtContext", {0, 1, 2, 3, 4, 5, 6, 7, 63}},
                        {"UpdateEEPROMControlContext", {41, 57, 58, 59, 60, 61, 62, 63}},
                        {"UpdateEEPROM25PtContext", grid}};
  auto read = dll.Get<VX_FN(GetAuthenicationInfo)>("GetAuthenicationInfo");
  uint16_t salt = 0x4000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WORD before[64] = {};
    ASSERT_EQ(read(port, before, 1), 1);
    WORD words[64];
    for (int i = 0; i < 64; ++i) words[i] = static_cast<WORD>(salt + i);
    EXPECT_EQ(dll.Get<VX_FN(UpdateEEPROM4PtContext)>(c.name)(port, words, 1), 1);
    WORD after[64] = {};
    ASSERT_EQ(read(port, after, 1), 1);
    for (int i = 0; i < 64; ++i) {
      const bool written = std::find(c.words.begin(), c.words.end(), i) != c.words.end();
      EXPECT_EQ(after[i], written ? words[i] : before[i]) << "word " << i;
    }
    salt = static_cast<uint16_t>(salt + 0x1000);
  }
}

TEST_F(Commands, LongProceduresAndRawCommand) {
  EXPECT_EQ(dll.Get<VX_FN(HW4PtCalibration)>("HW4PtCalibration")(port, 1), 1);
  EXPECT_EQ(dll.Get<VX_FN(StrayCollection)>("StrayCollection")(port, 1), 1);
  // A raw version request: the bytes go out unframed by the library; the
  // answer is read by nobody, and the next command still works.
  const uint8_t raw[] = {0x0A, 0x01, 'D'};
  EXPECT_EQ(dll.Get<VX_FN(WriteTouchCmd)>("_WriteTouchCmd@16")(port, 1, raw, 3), 1);
  EXPECT_EQ(dll.Get<VX_FN(IsControllerOnCommPort)>("_IsControllerOnCommPort@4")(port), 1);
}

// A port that does not exist fails at once, and leaves the caller's buffers alone.
TEST_F(Commands, MissingPortFailsAtOnce) {
  const char* missing = "COM199";
  const DWORD start = GetTickCount();
  EXPECT_EQ(dll.Get<VX_FN(IsControllerOnCommPort)>("_IsControllerOnCommPort@4")(missing), 0);
  VantrixString& text = ReusedText();
  const char* before = text.text;
  EXPECT_EQ(dll.Get<VX_FN(GetFirmwareVersion)>("_GetFirmwareVersion@12")(missing, 1, &text), 0);
  EXPECT_EQ(text.text, before);
  uint8_t four[4] = {9, 9, 9, 9};
  EXPECT_EQ(dll.Get<VX_FN(GetThreshold)>("_GetThreshold@12")(missing, 1, four), 0);
  EXPECT_EQ(four[0], 9);
  WORD words[64] = {};
  EXPECT_EQ(dll.Get<VX_FN(UpdateEEPROM4PtContext)>("UpdateEEPROM4PtContext")(missing, words, 1), 0);
  // The library reports a port that did not open as a failure here too.
  EXPECT_EQ(dll.Get<VX_FN(UpdateEEPROMControlContext)>("UpdateEEPROMControlContext")(missing, words, 1), 0);
  EXPECT_EQ(dll.Get<VX_FN(HW4PtCalibration)>("HW4PtCalibration")(missing, 1), 0);
  // The sequences' fixed pauses (up to 300 ms each) are all there is to wait
  // for: no controller's time-out is waited out.
  constexpr DWORD kFixedPausesAtMostMs = 1500;
  EXPECT_LT(GetTickCount() - start, kFixedPausesAtMostMs);
}

}  // namespace
