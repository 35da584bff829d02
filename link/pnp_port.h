// A controller attached as a plug-and-play device: the same byte stream as a
// serial port through plain reads and writes, with no line settings.
#pragma once

#include "link/port.h"

class CPnPPort : public CPort {
  DECLARE_DYNAMIC(CPnPPort)

 public:
  explicit CPnPPort(const char* portName);
  ~CPnPPort() override;

  // As CPort's, without asking the device for serial state: it has none.
  BOOL Open() override;
  // Leaves the device alone: no line settings, no read time-outs.
  BOOL Configure() override;
};
