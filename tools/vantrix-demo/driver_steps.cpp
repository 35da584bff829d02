// Steps on the driver: its settings, and handing the controller's port over.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Vantrix.h"
#include "steps.h"
#include "tools/common/uncalibrated_record.h"

namespace vx::demo {
namespace {

StepResult Fail(std::string why) { return {false, std::move(why)}; }

}  // namespace

// A result longer than 511 characters is cut to fit the buffer; vsnprintf still ends it with a
// zero. The arguments must match the format as for printf, so a std::string goes in as c_str().
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Language and sound are put back as they were found, but the panel record is left uncalibrated on
// purpose: the first draw test in main's list measures that state.
StepResult ReadAndWriteDriverSettings(DemoContext& c) {
  (void)c;
  if (IsDriverOpen() != 1 && OpenTouchDriver() != 1) return Fail("the driver does not open");

  char portName[32] = {};
  // The call is offered one byte less than the array has, so the zeroed last byte ends the name in
  // any case.
  if (GetConnectedCommPort(SimulatedRig::kDevice, portName, sizeof portName - 1) != 1)
    return Fail("the driver names no port for the device");
  uint32_t rotation = 0;
  if (GetTouchRotation(&rotation) != 1) return Fail("the rotation cannot be read");
  FilterCoefficients filter;
  BoundCoefficients bound;
  if (GetTouchFilterCoeff(&filter) != 1 || GetTouchBoundCoeff(&bound) != 1)
    return Fail("the smoothing and edge settings cannot be read");

  const int language = GetTouchLanguageID();
  SetTouchLanguageID(0x0407);
  const int changedLanguage = GetTouchLanguageID();
  // The old language is restored before the check, so a failed comparison does not leave the
  // changed one behind.
  SetTouchLanguageID(static_cast<uint32_t>(language));
  if (changedLanguage != 0x0407 || GetTouchLanguageID() != language) return Fail("the language does not change");

  SoundInfo sound{};
  if (GetSoundInfo(&sound) != 1) return Fail("the sound settings cannot be read");
  const SoundInfo louder{sound.first * 2, sound.second};
  SoundInfo check{};
  SetSoundInfo(&louder);
  GetSoundInfo(&check);
  // Restored before comparing, for the same reason as the language.
  SetSoundInfo(&sound);
  if (check.first != louder.first || check.second != louder.second) return Fail("the sound settings do not change");

  const DevicePanelParameter uncalibrated = vx::tools::UncalibratedRecord(SimulatedRig::kDevice);
  DevicePanelParameter readBack;
  // The memcmp below looks at each byte of the struct, padding included, so the buffer starts from
  // known zeros. The device is filled in before the call because nothing else in it says which
  // panel is meant.
  std::memset(&readBack, 0, sizeof readBack);
  readBack.device = SimulatedRig::kDevice;
  if (SetDevicePanelParameter(&uncalibrated) != 1 || GetDevicePanelParameter(&readBack) != 1 ||
      std::memcmp(&readBack, &uncalibrated, sizeof readBack) != 0)
    return Fail("the panel record cannot be written and read back");

  return {true, Format("port %s, rotation %u, language 0x%04X -> 0x%04X -> back, sound %d/%d -> %d/%d -> back, "
                       "smoothing %s, edge stretch %d%%; panel record set to uncalibrated",
                       portName, rotation, static_cast<unsigned>(language), static_cast<unsigned>(changedLanguage),
                       sound.first, sound.second, louder.first, louder.second, filter.enabled ? "on" : "off",
                       bound.lowXPercent)};
}

StepResult TakePortFromDriver(DemoContext& c) {
  if (DisConnectCommPort(SimulatedRig::kDevice) != 1) return Fail("the driver was not asked");
  // The call's result only tells that the driver was asked; whether it let go is read from the
  // simulated driver itself.
  if (c.rig.driver().holdsPort(SimulatedRig::kDevice)) return Fail("the driver still holds the port");
  return {true, Format("the driver let go of %s", c.rig.port())};
}

// Counterpart of TakePortFromDriver. The controller steps stand between the two in main's list, so
// they run while the driver does not hold the port.
StepResult GivePortBackToDriver(DemoContext& c) {
  if (ReConnectCommPort(SimulatedRig::kDevice) != 1) return Fail("the driver was not asked");
  if (!c.rig.driver().holdsPort(SimulatedRig::kDevice)) return Fail("the driver did not take the port back");
  return {true, Format("the driver holds %s again", c.rig.port())};
}

}  // namespace vx::demo
