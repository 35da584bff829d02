// "The current controller": a simulated controller on one of its attachments,
// registered under a port name that the library can open. Tests that must
// hold on every attachment derive from ControllerTest and are instantiated
// over AllAttachments().
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testbed/attach/pnp_controller_device.h"
#include "testbed/attach/ps2_aux_device.h"
#include "testbed/attach/pty_bridge.h"
#include "testbed/attach/serial_controller_device.h"
#include "testbed/controller/controller_firmware.h"

namespace vx::testing {

enum class Attachment { Serial, Ps2, PnP, Pty };

const char* AttachmentName(Attachment attachment);
const std::vector<Attachment>& AllAttachments();
// The attachments that the command exports and working ports reach: every one
// but the plug-and-play device, which has no serial state and is opened only
// by the screen tools' own port class.
const std::vector<Attachment>& CommandAttachments();

class ControllerFixture {
 public:
  explicit ControllerFixture(Attachment attachment);
  ~ControllerFixture();
  ControllerFixture(const ControllerFixture&) = delete;
  ControllerFixture& operator=(const ControllerFixture&) = delete;

  Attachment attachment() const { return attachment_; }
  // The name to hand to the library (COMn, "PS2AUX", ...), unique per fixture
  // except for the PS/2 port, of which there is one.
  const std::string& portName() const { return portName_; }
  vx::testbed::ControllerFirmware& firmware() { return *firmware_; }

  // The attachment's device; null for the other attachments.
  vx::testbed::SerialControllerDevice* serial() const { return serial_.get(); }
  vx::testbed::Ps2AuxDevice* ps2() const { return ps2_.get(); }
  vx::testbed::PnpControllerDevice* pnp() const { return pnp_.get(); }
  vx::testbed::PtyBridge* pty() const { return pty_.get(); }

 private:
  Attachment attachment_;
  std::string portName_;
  std::shared_ptr<vx::testbed::ControllerFirmware> firmware_;
  std::shared_ptr<vx::testbed::SerialControllerDevice> serial_;
  std::shared_ptr<vx::testbed::Ps2AuxDevice> ps2_;
  std::shared_ptr<vx::testbed::PnpControllerDevice> pnp_;
  std::unique_ptr<vx::testbed::PtyBridge> pty_;
};

class ControllerTest : public ::testing::TestWithParam<Attachment> {
 protected:
  void SetUp() override { controller_ = std::make_unique<ControllerFixture>(GetParam()); }
  void TearDown() override { controller_.reset(); }
  ControllerFixture& controller() { return *controller_; }
  vx::testbed::ControllerFirmware& firmware() { return controller_->firmware(); }
  const char* portName() const { return controller_->portName().c_str(); }

 private:
  std::unique_ptr<ControllerFixture> controller_;
};

// For INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(AllAttachments()), AttachmentParamName).
std::string AttachmentParamName(const ::testing::TestParamInfo<Attachment>& info);

}  // namespace vx::testing
