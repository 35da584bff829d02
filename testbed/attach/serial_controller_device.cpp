#include "testbed/attach/serial_controller_device.h"

namespace vx::testbed {

SerialControllerDevice::SerialControllerDevice(std::shared_ptr<ControllerFirmware> firmware)
    : firmware_(std::move(firmware)) {
  lineMatches_ = IsControllerLine(commState());
  // The read time-outs count from when the bytes reached this end of the line.
  // Receive takes only the device's own lock, which no writer holds while it
  // transmits: an answer may be delivered inside Transmit.
  firmware_->SetTimedSink(
      [this](const uint8_t* bytes, size_t count, ControllerFirmware::Clock::time_point due) {
        if (lineMatches_) Receive(bytes, count, due);
      },
      ControllerFirmware::SinkThreads::FirmwareOrWriter);
}

SerialControllerDevice::~SerialControllerDevice() { firmware_->SetSink(nullptr); }

bool SerialControllerDevice::IsControllerLine(const DCB& dcb) {
  return dcb.BaudRate == CBR_9600 && dcb.ByteSize == 8 && dcb.Parity == NOPARITY &&
         dcb.StopBits == ONESTOPBIT;
}

std::vector<DCB> SerialControllerDevice::CommStatesSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return statesSet_.Kept();
}


DWORD SerialControllerDevice::Transmit(const BYTE* bytes, DWORD count, DWORD* sent) {
  if (lineMatches_) firmware_->HostWrite(bytes, count);
  *sent = count;
  return ERROR_SUCCESS;
}

DWORD SerialControllerDevice::OnCommStateChanged(const DCB& dcb) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    statesSet_.push_back(dcb);
  }
  lineMatches_ = IsControllerLine(dcb);
  return ERROR_SUCCESS;
}

}  // namespace vx::testbed
