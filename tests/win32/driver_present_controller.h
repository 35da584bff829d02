// Tests with the simulated driver loaded and the simulated controller served on
// a serial port that the driver holds while connected, as a driver that owns
// its controller does. Skipped without the controller's port (VANTRIX_TEST_COM)
// or without the driver.
#pragma once

#include <vector>

#include "controller_on_port.h"
#include "driver_present.h"
#include "message_window.h"

constexpr uint32_t kDisconnectCode = 0x80000400, kReconnectCode = 0x80000404;
constexpr uint32_t kSetPanelCode = 0x8000040C, kGetPanelCode = 0x80000410;

class DriverPresentWithController : public DriverPresent {
 protected:
  static constexpr UINT kDoneMessage = WM_APP + 9;
  const char* port = nullptr;
  MessageWindow caller;  // told by the tools when they end
  void SetUp() override {
    port = ControllerPortName();
    if (port == nullptr) GTEST_SKIP() << "VANTRIX_TEST_COM is not set: no controller to touch";
    DriverPresent::SetUp();
  }
  void TearDown() override {
    if (port != nullptr && dll != nullptr) driver.SetPortHolding(0, false);
  }
  // Device 0's port is the controller's, and the driver holds it while connected.
  void HoldThePort() {
    ASSERT_EQ(dll->Get<VX_FN(AssignCommPortName)>("_AssignCommPortName@8")(0, port), 1);
    driver.SetPortHolding(0, true);
    ASSERT_EQ(driver.Port(0).held, 1u);
  }
  // A tool export with the usual six arguments, on device 0 and the controller's port.
  int StartTool(const char* exportName) {
    return dll->Get<VX_FN(Do4PtsCalibration)>(exportName)(GetModuleHandleA(nullptr), port, 0, 0, caller.handle(),
                                                           kDoneMessage);
  }
  bool WaitForDone(DWORD timeoutMs) {
    return PumpUntil([&] { return !caller.Only(kDoneMessage).empty(); }, timeoutMs);
  }
  void StoreRecord(const DevicePanelParameter& record) {
    ASSERT_EQ(dll->Get<VX_FN(SetDevicePanelParameter)>("_SetDevicePanelParameter@4")(&record), 1);
  }
  DevicePanelParameter StoredRecord() {
    DevicePanelParameter record{};
    record.device = 0;
    EXPECT_EQ(dll->Get<VX_FN(GetDevicePanelParameter)>("_GetDevicePanelParameter@4")(&record), 1);
    return record;
  }
  int ControllerAnswers() { return dll->Get<VX_FN(IsControllerOnCommPort)>("_IsControllerOnCommPort@4")(port); }
  // A tool closed and gave the port back: 100 ms after its close the driver
  // has reconnected once and holds the port again.
  void ExpectPortHandedBack() {
    ASSERT_TRUE(PumpUntil([&] { return driver.Port(0).reconnects == 1; }, 2000));
    EXPECT_EQ(driver.Port(0).held, 1u);
    EXPECT_EQ(driver.Port(0).disconnects, 1);
  }
};

// The position of the first request with CODE in LOG at or after FROM; -1 if none.
inline int Find(const std::vector<PalmlinkTestLogEntry>& log, uint32_t code, int from) {
  for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < log.size(); ++i)
    if (log[i].code == code) return static_cast<int>(i);
  return -1;
}
