// The port object for a port name: a CPS2Port for "PS2AUX" (any case) unless
// SERIALONLY is set, otherwise a CPort; 9600 baud, nothing opened. The caller
// owns the result; null when it cannot be allocated.
#pragma once

#include "link/port.h"

CPort* CreatePort(const char* portName, int serialOnly);
