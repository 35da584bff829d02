/*
 * Turns a DCB into termios settings and modem line states on an open tty. ConfigureRawLine only
 * edits the termios it is given, while ApplyLine reads the current settings from the descriptor,
 * passes them through it, writes them back and then sets DTR and RTS. A DCB that ConfigureRawLine
 * refuses leaves the tty untouched, because the refusal comes before tcsetattr.
 */
#include "serial/tty_line.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace vx::platform {
namespace {

struct Rate {
  DWORD baud;
  speed_t speed;
};

constexpr Rate kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Exact matches only: 14400 is not in the table, so it is refused rather than rounded to a
// neighbour, and *speed stays unset.
bool SpeedFor(DWORD baud, speed_t* speed) {
  for (const Rate& rate : kRates) {
    if (rate.baud == baud) {
      *speed = rate.speed;
      return true;
    }
  }
  return false;
}

// The default stands for 8 only because ConfigureRawLine has already refused sizes outside 5 to 8.
tcflag_t DataBits(BYTE size) {
  switch (size) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// Sets or clears one modem line; devices without modem lines are left alone.
bool SetModemLine(int fd, int line, bool on) {
  if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
  return errno == ENOTTY || errno == EINVAL;
}

}  // namespace

DWORD ConfigureRawLine(termios& tio, const DCB& dcb) {
  speed_t speed;
  if (!SpeedFor(dcb.BaudRate, &speed)) return ERROR_INVALID_PARAMETER;
  if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS)
    return ERROR_INVALID_PARAMETER;

  // Clears whatever an earlier user of the tty left set. This must precede the code below, which
  // sets INPCK, IXON, IXOFF, CSTOPB, CRTSCTS and the parity flags again as the DCB asks.
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
  tio.c_cflag |= CLOCAL | CREAD | DataBits(dcb.ByteSize);
  // With both zero a read returns at once, giving 0 when nothing has arrived; TtyWatch::PullLine
  // relies on that to tell an idle line from an ended one.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;

  switch (dcb.Parity) {
    case ODDPARITY: tio.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: tio.c_cflag |= PARENB; break;
    // CMSPAR fixes the parity bit instead of computing it: 1 with PARODD (mark), 0 without
    // (space).
    case MARKPARITY: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (dcb.fParity && dcb.Parity != NOPARITY) tio.c_iflag |= INPCK;
  // termios has one and two stop bits; 1.5 (only with 5 data bits) is two.
  if (dcb.StopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;

  // One termios flag covers both directions, so either request turns on RTS and CTS flow control
  // together.
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) tio.c_cflag |= CRTSCTS;
  if (dcb.fOutX) tio.c_iflag |= IXON;
  if (dcb.fInX) tio.c_iflag |= IXOFF;
  tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);

  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  return ERROR_SUCCESS;
}

DWORD ApplyLine(int fd, const DCB& dcb) {
  termios tio;
  if (tcgetattr(fd, &tio) != 0) return ERROR_GEN_FAILURE;
  if (DWORD error = ConfigureRawLine(tio, dcb); error != ERROR_SUCCESS) return error;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_GEN_FAILURE;
  // DTR and RTS: held active for ENABLE (and for HANDSHAKE, where the line
  // discipline takes over RTS), inactive for DISABLE.
  bool dtrOn = dcb.fDtrControl != DTR_CONTROL_DISABLE;
  bool rtsOn = dcb.fRtsControl != RTS_CONTROL_DISABLE;
  if (!SetModemLine(fd, TIOCM_DTR, dtrOn)) return ERROR_GEN_FAILURE;
  if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE && !SetModemLine(fd, TIOCM_RTS, rtsOn)) return ERROR_GEN_FAILURE;
  return ERROR_SUCCESS;
}

}  // namespace vx::platform
