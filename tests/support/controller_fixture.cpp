/*
 * Builds one simulated controller per fixture: the firmware comes first, then the single device or
 * bridge that wraps it, under a port name chosen for the attachment. Devices are registered by
 * name here and unregistered in the destructor, while the pty bridge is handed its name and is
 * simply destroyed.
 */
#include "support/controller_fixture.h"

#include <atomic>

#include "platform/devices.h"

namespace vx::testing {

namespace {

// The counter is shared by all prefixes and never goes back, so a name is not reused within the
// process: COM100 may be followed by VXPNP101.
std::string UniqueName(const char* prefix) {
  static std::atomic<int> next{100};
  return prefix + std::to_string(next++);
}

}  // namespace

const char* AttachmentName(Attachment attachment) {
  switch (attachment) {
    case Attachment::Serial:
      return "Serial";
    case Attachment::Ps2:
      return "Ps2";
    case Attachment::PnP:
      return "PnP";
    case Attachment::Pty:
      return "Pty";
  }
  // Reached only by a value outside the enum.
  return "?";
}

const std::vector<Attachment>& AllAttachments() {
  static const std::vector<Attachment> all = {Attachment::Serial, Attachment::Ps2, Attachment::PnP,
                                              Attachment::Pty};
  return all;
}

const std::vector<Attachment>& CommandAttachments() {
  static const std::vector<Attachment> reached = {Attachment::Serial, Attachment::Ps2, Attachment::Pty};
  return reached;
}

// The test framework accepts only letters, digits and underscores here, and no duplicates.
std::string AttachmentParamName(const ::testing::TestParamInfo<Attachment>& info) {
  return AttachmentName(info.param);
}

ControllerFixture::ControllerFixture(Attachment attachment)
    : attachment_(attachment), firmware_(std::make_shared<vx::testbed::ControllerFirmware>()) {
  switch (attachment) {
    case Attachment::Serial:
      portName_ = UniqueName("COM");
      serial_ = std::make_shared<vx::testbed::SerialControllerDevice>(firmware_);
      vx::platform::RegisterDevice(portName_, serial_);
      break;
    case Attachment::Ps2:
      // A fixed name, so two of these fixtures must not be alive at once.
      portName_ = "PS2AUX";
      ps2_ = std::make_shared<vx::testbed::Ps2AuxDevice>(firmware_);
      vx::platform::RegisterDevice(portName_, ps2_);
      break;
    case Attachment::PnP:
      portName_ = UniqueName("VXPNP");
      pnp_ = std::make_shared<vx::testbed::PnpControllerDevice>(firmware_);
      vx::platform::RegisterDevice(portName_, pnp_);
      break;
    case Attachment::Pty:
      portName_ = UniqueName("COM");
      pty_ = std::make_unique<vx::testbed::PtyBridge>(firmware_, portName_);
      break;
  }
}

ControllerFixture::~ControllerFixture() {
  // Unregister while portName_ and the device pointer still exist.
  if (attachment_ != Attachment::Pty) vx::platform::UnregisterDevice(portName_);
  pty_.reset();
}

}  // namespace vx::testing
