// The termios side of a serial line: a raw line with the DCB's speed, framing,
// flow control and modem lines.
#pragma once

#include <termios.h>

#include "win32/types.h"

namespace vx::platform {

// Makes TIO a raw line (no canonical mode, echo, signals or output processing,
// no CR/NL translation, VMIN = VTIME = 0, CLOCAL | CREAD, no HUPCL) and applies
// DCB's speed, data bits, parity, stop bits and flow control to it. Returns
// ERROR_INVALID_PARAMETER, leaving TIO unspecified, when termios has no such
// speed or framing.
DWORD ConfigureRawLine(termios& tio, const DCB& dcb);

// Applies DCB to the open tty FD, DTR and RTS included where the device has
// them (a pseudo-terminal has not; that is not an error). ERROR_SUCCESS, or
// ERROR_INVALID_PARAMETER / ERROR_GEN_FAILURE.
DWORD ApplyLine(int fd, const DCB& dcb);

}  // namespace vx::platform
