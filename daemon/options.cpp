/*
 * Fills a CommandLine from argv in one pass, left to right. Defaults go in first and options
 * overwrite them, so the last of a repeated option wins, while --port adds to a list. The first
 * bad option ends the parse with false and a message, and what earlier options set stays in the
 * result.
 */
#include "daemon/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/socket_device.h"

namespace vx::daemon {

// main compares the message with this text to choose exit code 0, so --help must return it
// unaltered; error messages put their own words in front.
const char kUsage[] =
    "usage: vantrixd [--port DEVICE=PORT]... [--socket PATH] [--state PATH] [--screen WIDTHxHEIGHT]\n"
    "                [--resolution PIXELS_PER_MM] [--uinput PATH]\n"
    "  --port DEVICE=PORT  a controller: device index and port (COMn, or a name mapped to a tty\n"
    "                      with VANTRIX_TTY_<NAME>); repeat for more controllers\n"
    "  --socket PATH       the driver's socket (default: $VANTRIX_SOCKET_PALMLINK, else\n"
    "                      /run/vantrix/palmlink.sock)\n"
    "  --state PATH        the state file (default /var/lib/vantrix/vantrixd.state; \"\" for none)\n"
    "  --screen WxH        the screen in pixels (default 1920x1080)\n"
    "  --resolution N      pixels per millimetre reported for the axes (default 4)\n"
    "  --uinput PATH       the uinput device (default /dev/uinput)\n";

namespace {

// Takes a decimal number only if the whole text is one: "12" passes, "12x" stops at the x and
// fails. VALUE is written only on success.
bool ParseInt(const std::string& text, long minimum, long maximum, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol reports overflow through errno but never clears it, so an older error would look like
  // one here.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || v < minimum || v > maximum) return false;
  *value = v;
  return true;
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* message) {
  DaemonOptions& options = line->daemon;
  options.socketPath = vx::platform::DeviceSocketPath("Palmlink");
  options.statePath = "/var/lib/vantrix/vantrixd.state";
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      *message = kUsage;
      return false;
    }
    if (i + 1 >= argc) {
      *message = option + " wants a value\n" + kUsage;
      return false;
    }
    // The next argument is taken as the value whatever it looks like: "--state --help" sets the
    // path to "--help".
    const std::string value = argv[++i];
    long a = 0, b = 0;
    if (option == "--port") {
      const size_t equals = value.find('=');
      // Only the first '=' splits: "0=COM2" gives device 0 and "COM2". The name must not be empty
      // and must leave room for a terminating zero within PALMLINK_NAME_SIZE.
      if (equals == std::string::npos || !ParseInt(value.substr(0, equals), INT32_MIN, INT32_MAX, &a) ||
          equals + 1 == value.size() || value.size() - equals - 1 >= PALMLINK_NAME_SIZE) {
        *message = "--port wants DEVICE=PORT, not " + value;
        return false;
      }
      options.ports.emplace_back(static_cast<int32_t>(a), value.substr(equals + 1));
    } else if (option == "--socket") {
      options.socketPath = value;
    } else if (option == "--state") {
      options.statePath = value;
    } else if (option == "--screen") {
      // "1024x768" splits at index 4 into 1024 and 768; "1024x768x2" fails because "768x2" is not
      // a number.
      const size_t x = value.find('x');
      if (x == std::string::npos || !ParseInt(value.substr(0, x), 1, 65535, &a) ||
          !ParseInt(value.substr(x + 1), 1, 65535, &b)) {
        *message = "--screen wants WIDTHxHEIGHT, not " + value;
        return false;
      }
      options.screen.width = static_cast<int32_t>(a);
      options.screen.height = static_cast<int32_t>(b);
    } else if (option == "--resolution") {
      if (!ParseInt(value, 1, 1000, &a)) {
        *message = "--resolution wants a number of pixels per millimetre, not " + value;
        return false;
      }
      options.screen.resolution = static_cast<int32_t>(a);
    } else if (option == "--uinput") {
      line->uinputPath = value;
    } else {
      *message = "unknown option " + option + "\n" + kUsage;
      return false;
    }
  }
  // Checked after the loop, since --socket may replace an empty default or itself be given as "".
  if (options.socketPath.empty()) {
    *message = "no socket: VANTRIX_SOCKET_PALMLINK is empty and no --socket given";
    return false;
  }
  return true;
}

}  // namespace vx::daemon
