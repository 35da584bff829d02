// The termios a DCB turns into.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/serial/tty_line.h"

namespace vx::testing {
namespace {

using platform::ConfigureRawLine;

// Fields not set here stay zero, so handshakes and `fParity` are off unless a test turns them on.
DCB Line(DWORD baud, BYTE bits, BYTE parity, BYTE stop) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.fBinary = 1;
  dcb.BaudRate = baud;
  dcb.ByteSize = bits;
  dcb.Parity = parity;
  dcb.StopBits = stop;
  return dcb;
}

// A termios with everything a cooked line has switched on.
termios Cooked() {
  termios tio;
  std::memset(&tio, 0, sizeof tio);
  // These flags start on so that the later checks for zero show that `ConfigureRawLine` cleared
  // them, not that they were never set.
  tio.c_iflag = ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP | BRKINT | INPCK;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_lflag = ICANON | ECHO | ECHONL | ISIG | IEXTEN;
  tio.c_cflag = HUPCL | CRTSCTS | PARENB | CSTOPB | CS5;
  // Both values are nonzero for the same reason: a configuration that left `c_cc` alone would fail
  // the checks for 0.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 5;
  return tio;
}

TEST(TtyLine, FramingAndSpeedFromTheDcb) {
  struct Case {
    DCB dcb;
    speed_t speed;
    tcflag_t cflag;  // within CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
  };
  // Mark and space parity both need CMSPAR, and PARODD tells them apart: set for mark, clear for
  // space. termios has no flag for one and a half stop bits, so ONE5STOPBITS expects CSTOPB.
  const Case table[] = {
      {Line(9600, 8, NOPARITY, ONESTOPBIT), B9600, CS8},
      {Line(115200, 7, EVENPARITY, ONESTOPBIT), B115200, CS7 | PARENB},
      {Line(1200, 7, ODDPARITY, TWOSTOPBITS), B1200, CS7 | PARENB | PARODD | CSTOPB},
      {Line(19200, 8, MARKPARITY, ONESTOPBIT), B19200, CS8 | PARENB | PARODD | CMSPAR},
      {Line(57600, 6, SPACEPARITY, ONESTOPBIT), B57600, CS6 | PARENB | CMSPAR},
      {Line(300, 5, NOPARITY, ONE5STOPBITS), B300, CS5 | CSTOPB},
  };
  for (const Case& c : table) {
    termios tio = Cooked();
    ASSERT_EQ(ConfigureRawLine(tio, c.dcb), ERROR_SUCCESS) << c.dcb.BaudRate;
    EXPECT_EQ(cfgetispeed(&tio), c.speed) << c.dcb.BaudRate;
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.dcb.BaudRate;
    // CSIZE is a multi-bit field and CS7's bit is also part of CS8, so the masked value is
    // compared whole.
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.cflag) << c.dcb.BaudRate;
    // Raw whatever the framing: no line editing, translation, signals, handshake.
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(tio.c_cflag & (HUPCL | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    // INPCK must be clear even in the rows with parity, because `Line` leaves `fParity` at 0;
    // `Parity` alone sets only the framing.
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP | INPCK), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    // With VMIN and VTIME both 0, a read returns at once with whatever is there, so the tty adds
    // no wait of its own.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
  }
}

TEST(TtyLine, HandshakeOnlyWhenTheDcbAsksForIt) {
  DCB dcb = Line(9600, 8, EVENPARITY, ONESTOPBIT);
  dcb.fOutxCtsFlow = 1;
  dcb.fOutX = 1;
  dcb.fInX = 1;
  dcb.fParity = 1;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  termios tio = Cooked();
  ASSERT_EQ(ConfigureRawLine(tio, dcb), ERROR_SUCCESS);
  EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | INPCK), static_cast<tcflag_t>(IXON | IXOFF | INPCK));
  EXPECT_EQ(tio.c_cc[VSTART], 0x11);
  EXPECT_EQ(tio.c_cc[VSTOP], 0x13);

  // `fOutxCtsFlow` stays 0 here: RTS handshake alone must be enough for CRTSCTS.
  DCB rtsHandshake = Line(9600, 8, NOPARITY, ONESTOPBIT);
  rtsHandshake.fRtsControl = RTS_CONTROL_HANDSHAKE;
  tio = Cooked();
  ASSERT_EQ(ConfigureRawLine(tio, rtsHandshake), ERROR_SUCCESS);
  EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
}

TEST(TtyLine, RatesTermiosLacksAreRejected) {
  // 0 must not pass as B0, which termios takes as a hang-up; the framing is valid, so only the
  // rate can cause the refusal.
  for (DWORD baud : {0u, 12345u, 14400u, 128000u}) {
    termios tio = Cooked();
    EXPECT_EQ(ConfigureRawLine(tio, Line(baud, 8, NOPARITY, ONESTOPBIT)),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER))
        << baud;
  }
}

}  // namespace
}  // namespace vx::testing
