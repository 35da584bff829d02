// With the driver present and the simulated controller on a serial port that the
// driver holds: the port hand-over, and a 4-point calibration that takes the port
// from the driver, measures the four corners, stores them in the driver's record
// and hands the port back.
#include "driver_present_controller.h"

namespace {

// The driver holds the port only while it is connected: a disconnect lets go of
// it, and the library reaches the controller then; a reconnect takes it again.
// (Wine does not refuse a second exclusive open of a serial port that a driver
// holds, so the refusal itself is not observable here.)
TEST_F(DriverPresentWithController, PortHeldOnlyWhileConnected) {
  HoldThePort();
  ASSERT_EQ(dll->Get<VX_FN(DisConnectCommPort)>("_DisConnectCommPort@4")(0), 1);
  EXPECT_EQ(driver.Port(0).held, 0u);
  EXPECT_EQ(ControllerAnswers(), 1);
  ASSERT_EQ(dll->Get<VX_FN(ReConnectCommPort)>("_ReConnectCommPort@4")(0), 1);
  EXPECT_EQ(driver.Port(0).held, 1u);
  driver.SetPortHolding(0, false);
  EXPECT_EQ(driver.Port(0).held, 0u);
  EXPECT_EQ(ControllerAnswers(), 1);
}

TEST_F(DriverPresentWithController, FourCornersArriveInTheDriversRecord) {
  // A record whose every byte is known, with the 25-point correction off.
  DevicePanelParameter before{};
  before.device = 0;
  for (size_t i = 0; i < sizeof before.body; ++i) before.body[i] = static_cast<uint8_t>(i * 7 + 1);
  before.body[64 - 4] &= 0xFE;
  ASSERT_EQ(dll->Get<VX_FN(SetDevicePanelParameter)>("_SetDevicePanelParameter@4")(&before), 1);
  // The touches are asked for before the driver takes the port.
  ASSERT_TRUE(PlayTouches(*dll, port, 1200, {{104, 104, 60}, {1944, 104, 60}, {1944, 1944, 60}, {104, 1944, 60}}));
  HoldThePort();
  driver.ClearLog();

  ASSERT_NE(caller.handle(), nullptr);
  ASSERT_EQ(StartTool("_Do4PtsCalibration@24"), 1);
  ASSERT_TRUE(WaitForDone(10000));
  EXPECT_EQ(caller.Only(kDoneMessage)[0].wParam, 1u);
  // The port goes back to the driver 100 ms after the close, and it holds it again.
  ExpectPortHandedBack();

  const std::vector<PalmlinkTestLogEntry> log = driver.Log();
  const int disconnect = Find(log, kDisconnectCode, 0);
  const int get = Find(log, kGetPanelCode, disconnect);
  const int set = Find(log, kSetPanelCode, get);
  const int reconnect = Find(log, kReconnectCode, set);
  EXPECT_GE(disconnect, 0);
  EXPECT_GT(get, disconnect);
  EXPECT_GT(set, get);
  EXPECT_GT(reconnect, set);
  EXPECT_EQ(driver.State().settings.beeps, 4);  // one at the 50th report of each corner

  DevicePanelParameter after{};
  after.device = 0;
  ASSERT_EQ(dll->Get<VX_FN(GetDevicePanelParameter)>("_GetDevicePanelParameter@4")(&after), 1);
  const int32_t corners[8] = {104, 104, 1944, 104, 1944, 1944, 104, 1944};
  int32_t stored[8];
  std::memcpy(stored, after.body, sizeof stored);
  EXPECT_EQ(std::vector<int32_t>(stored, stored + 8), std::vector<int32_t>(corners, corners + 8));
  // No other byte of the record changed.
  EXPECT_EQ(after.device, 0);
  EXPECT_EQ(std::memcmp(after.body + 32, before.body + 32, sizeof after.body - 32), 0);
}

}  // namespace
