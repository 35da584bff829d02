/*
 * Picks the port class by name and flag; a null name counts as empty, giving a CPort.
 */
#include "link/create_port.h"

#include <new>

#include "link/ps2_port.h"

CPort* CreatePort(const char* portName, int serialOnly) {
  if (portName == nullptr) portName = "";
  if (serialOnly == 0 && CString(portName).CompareNoCase("PS2AUX") == 0) {
    return new (std::nothrow) CPS2Port(portName);
  }
  return new (std::nothrow) CPort(portName, CBR_9600);
}
