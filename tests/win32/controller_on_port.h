// Tests against the simulated controller served on a serial port (under Wine a
// pseudo-terminal mapped to a COM port). The port's name comes from the
// environment, VANTRIX_TEST_COM; without it these tests are skipped.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Vantrix.h"
#include "vantrix_dll.h"

// The exact function type of an export, calling convention included.
#define VX_FN(name) decltype(&::name)

inline const char* ControllerPortName() { return std::getenv("VANTRIX_TEST_COM"); }

// The string object the tests hand to the text exports. The library keeps the
// last text it stored in an object until the next call with that object, so the
// tests use this one object throughout: at most one text is held at any time.
inline VantrixString& ReusedText() {
  static VantrixString text{};
  return text;
}

class ControllerOnPort : public ::testing::Test {
 protected:
  VantrixDll dll;
  const char* port = nullptr;
  void SetUp() override {
    port = ControllerPortName();
    if (port == nullptr) GTEST_SKIP() << "VANTRIX_TEST_COM is not set: no controller to talk to";
    ASSERT_TRUE(dll.loaded());
  }
};

// A touch the controller's server plays on request: raw 11-bit coordinates
// (multiples of 8) and the number of touching reports before the release.
struct PlayedTouch {
  int rawX;
  int rawY;
  int reports;
};

// The server's private packet that plays TOUCHES after DELAYMS (in steps of
// 100 ms), each followed by a release and a 200 ms pause. At most four touches.
inline std::vector<uint8_t> TouchScriptPacket(int delayMs, const std::vector<PlayedTouch>& touches) {
  std::vector<uint8_t> packet{0x0A, 0, 'z', static_cast<uint8_t>(delayMs / 100)};
  for (const PlayedTouch& t : touches) {
    packet.push_back(static_cast<uint8_t>(t.rawX / 8));
    packet.push_back(static_cast<uint8_t>(t.rawY / 8));
    packet.push_back(static_cast<uint8_t>(t.reports));
  }
  packet[1] = static_cast<uint8_t>(packet.size() - 2);
  return packet;
}

// Asks the server on PORT to play touches, through the raw command export.
inline bool PlayTouches(const VantrixDll& dll, const char* port, int delayMs,
                        const std::vector<PlayedTouch>& touches) {
  std::vector<uint8_t> packet = TouchScriptPacket(delayMs, touches);
  return dll.Get<VX_FN(WriteTouchCmd)>("_WriteTouchCmd@16")(port, 1, packet.data(),
                                                             static_cast<int32_t>(packet.size())) == 1;
}
