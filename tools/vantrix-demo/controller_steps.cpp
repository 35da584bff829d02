// Steps on the controller itself, with the port taken from the driver: its
// identity, its EEPROM, and a working port that reports strokes to a window.
#include <cstring>
#include <string>

#include "Vantrix.h"
#include "steps.h"

namespace vx::demo {
namespace {

StepResult Fail(std::string why) { return {false, std::move(why)}; }

// A short stroke of COUNT points from (x, y) to the right and down.
std::vector<vx::testbed::ScreenPoint> ShortStroke(double x, double y, int count) {
  std::vector<vx::testbed::ScreenPoint> points;
  // Each point lies 6 pixels right of and 3 below the last: 20 points from (200, 200) end at (314,
  // 257).
  for (int i = 0; i < count; ++i) points.push_back({x + 6.0 * i, y + 3.0 * i});
  return points;
}

// The library keeps a text it returns in the caller's string object and
// releases it at the next call with that object; the object lives as long as
// the library, so the text stays reachable.
VantrixString g_controllerText{};

// One of the controller's texts, or nothing when it did not answer.
bool QueryText(int(VANTRIX_STDCALL* query)(const char*, int32_t, VantrixString*), const char* port,
               std::string* text) {
  // On failure the caller's string keeps what it had. A query that succeeds with a null text
  // counts as answered and gives an empty string.
  if (query(port, 0, &g_controllerText) != 1) return false;
  *text = g_controllerText.text != nullptr ? g_controllerText.text : "";
  return true;
}

// The two bytes come low byte first: 0xEF, 0xBE make 0xBEEF. When the read fails, the caller's
// word is not touched.
bool ReadWord(const char* port, uint8_t index, uint16_t* word) {
  uint8_t bytes[2] = {};
  if (GetEEPROM(port, 0, index, bytes) != 1) return false;
  *word = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

}  // namespace

StepResult IdentifyController(DemoContext& c) {
  if (IsControllerOnCommPort(c.rig.port()) != 1) return Fail("no controller answers");
  // The three queries share one library text object, so QueryText must copy each text into its own
  // string before the next call releases it.
  std::string version, model, type;
  if (!QueryText(GetFirmwareVersion, c.rig.port(), &version) || !QueryText(GetControllerModel, c.rig.port(), &model) ||
      !QueryText(GetControllerType, c.rig.port(), &type))
    return Fail("the controller does not give its version, model and type");
  uint8_t threshold[4] = {};
  if (GetThreshold(c.rig.port(), 0, threshold) != 1) return Fail("the controller does not give its threshold");
  return {true, Format("controller on %s: firmware \"%s\", model \"%s\", type \"%s\", threshold %u %u %u %u",
                       c.rig.port(), version.c_str(), model.c_str(), type.c_str(), threshold[0], threshold[1], threshold[2],
                       threshold[3])};
}

StepResult ReadAndWriteEeprom(DemoContext& c) {
  // The 128 words are read as two blocks, the second placed from word 64 on.
  WORD words[128] = {};
  if (GetAuthenicationInfo(c.rig.port(), words, 0) != 1 ||
      GetAuthenicationInfoSecondBlock(c.rig.port(), words + 64, 0) != 1)
    return Fail("the EEPROM blocks cannot be read");
  // The comparison value comes straight from the simulated firmware, not through the port, so a
  // mix-up of order or byte order on the way shows as a mismatch.
  for (int i = 0; i < 128; ++i) {
    if (words[i] != c.rig.firmware().EepromWord(i))
      return Fail(Format("word %d reads 0x%04X, the controller holds 0x%04X", i, words[i], c.rig.firmware().EepromWord(i)));
  }
  constexpr uint8_t kIndex = 70;
  constexpr uint16_t kProbe = 0xBEEF;
  const uint16_t original = words[kIndex];
  uint16_t written = 0, restored = 0;
  // The operands run strictly left to right: write the probe, read it, write the original, read
  // it. Both reads ask the controller again instead of using the array filled above.
  if (UpdateEEPROMContext(c.rig.port(), kIndex, kProbe, 0) != 1 || !ReadWord(c.rig.port(), kIndex, &written) ||
      UpdateEEPROMContext(c.rig.port(), kIndex, original, 0) != 1 || !ReadWord(c.rig.port(), kIndex, &restored))
    return Fail("a word cannot be written and read back");
  if (written != kProbe || restored != original)
    return Fail(Format("word %d read back 0x%04X and 0x%04X", kIndex, written, restored));
  return {true, Format("128 words read, all as the controller holds them (0: 0x%04X, 127: 0x%04X); "
                       "word %d 0x%04X -> 0x%04X -> 0x%04X written back",
                       words[0], words[127], kIndex, original, written, restored)};
}

// The key returned on opening stands for the port in the register and close calls. Once the port
// is open, no check returns before it has been closed: the outcomes are kept in flags and judged
// afterwards.
StepResult ReportStrokesThroughWorkingPort(DemoContext& c) {
  int32_t key = 0;
  if (CreateWorkingCommPort(c.rig.port(), &key, 0) != 1) return Fail("the working port does not open");
  const bool registered =
      RegisterCommNotification(key, c.receiver.window(), kPortReportMessage, VANTRIX_NOTIFY_REPORT) == 1;
  // Reports left from earlier would be counted as well, so the lists are emptied before the first
  // stroke.
  c.receiver.Clear();
  size_t expected = 0;
  if (registered) {
    for (int s = 0; s < 3; ++s) {
      // The strokes start at (200, 200), (450, 300) and (700, 400), 20 points each.
      const auto stroke = ShortStroke(200.0 + 250 * s, 200.0 + 100 * s, 20);
      c.rig.StrokeThrough(stroke);
      // One report per point and one for the release: 21 per stroke, 63 for the three.
      expected += stroke.size() + 1;
    }
    // The reports arrive as window messages, so this thread has to dispatch while it waits.
    // Running into the 5 seconds is not judged here; the count below then falls short and fails
    // the step.
    PumpUntil([&] { return c.receiver.portReports().size() >= expected; }, 5000);
  }
  const bool closed = CloseWorkingCommPort(key) == 1;
  if (!registered) return Fail("the window cannot be registered on the working port");
  if (!closed) return Fail("the working port does not close");

  size_t touching = 0, released = 0;
  // The conditional picks which of the two counters is raised.
  for (const PortReport& r : c.receiver.portReports()) (r.touching ? touching : released) += 1;
  if (c.receiver.portReports().size() != expected || released != 3)
    return Fail(Format("%zu of %zu reports arrived, %zu releases", c.receiver.portReports().size(), expected, released));
  // The count has been checked against 63 by now, so there is a first report to take.
  const PortReport& first = c.receiver.portReports().front();
  return {true, Format("key 0x%08X: 3 strokes -> %zu reports to the window (%zu touching, %zu released), "
                       "first at raw (%d, %d)",
                       static_cast<unsigned>(key), expected, touching, released, first.x, first.y)};
}

}  // namespace vx::demo
