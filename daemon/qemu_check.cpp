// vantrixd-qemu-check: run inside a virtual machine with a real kernel, beside
// vantrixd (device 0 on the second serial port, a 1024 x 768 screen), while the
// host serves the simulated controller on that line. It finds the daemon's
// evdev device and checks what it says of itself, then, for an uncalibrated and
// a calibrated panel record, has the controller play touches and checks every
// press and release and where each lands (within 1 pixel of the draw test's
// arithmetic). Prints one line per check and "vantrix-qemu-check: passed" or
// "... failed"; the exit code is 0 only when every check passed.
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Vantrix.h"
#include "Win32Api.h"
#include "screen/calibration_mapping.h"
#include "screen/device_panel_parameter.h"
#include "screen/draw_test_geometry.h"

namespace {

constexpr int32_t kDevice = 0;
constexpr int kWidth = 1024, kHeight = 768;
constexpr char kLine[] = "/dev/ttyS1";
constexpr char kDeviceName[] = "Vantrix touch screen 0";
// Touches per record: raw positions in steps of 8, as the controller's script
// takes them, each held for many reports at the controller's report rate.
constexpr int kTouches = 8;
constexpr int kReportsPerTouch = 40;

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

bool HasBit(const unsigned long* bits, int bit) {
  return (bits[bit / (8 * sizeof(long))] >> (bit % (8 * sizeof(long)))) & 1UL;
}

// The daemon's evdev device, waited for: it is made when the daemon takes the port.
int OpenTouchDevice() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (DIR* dir = opendir("/dev/input")) {
      while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
        const std::string path = std::string("/dev/input/") + entry->d_name;
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char name[128] = {};
        if (fd >= 0 && ioctl(fd, EVIOCGNAME(sizeof name - 1), name) >= 0 && std::strcmp(name, kDeviceName) == 0) {
          closedir(dir);
          return fd;
        }
        if (fd >= 0) close(fd);
      }
      closedir(dir);
    }
    usleep(50 * 1000);
  }
  return -1;
}

void CheckDescription(int fd) {
  input_id id{};
  Check(ioctl(fd, EVIOCGID, &id) == 0 && id.bustype == BUS_RS232, "the device is on RS-232");
  unsigned long props[1] = {};
  Check(ioctl(fd, EVIOCGPROP(sizeof props), props) >= 0 && HasBit(props, INPUT_PROP_DIRECT),
        "the device is a direct touch device");
  unsigned long keys[KEY_MAX / (8 * sizeof(long)) + 1] = {};
  Check(ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) >= 0 && HasBit(keys, BTN_TOUCH), "the device has BTN_TOUCH");
  for (int axis : {ABS_X, ABS_Y}) {
    input_absinfo info{};
    const int maximum = axis == ABS_X ? kWidth - 1 : kHeight - 1;
    Check(ioctl(fd, EVIOCGABS(axis), &info) == 0 && info.minimum == 0 && info.maximum == maximum &&
              info.resolution == 4,
          std::string(axis == ABS_X ? "ABS_X" : "ABS_Y") + " runs 0 to " + std::to_string(maximum) +
              " pixels at 4 per mm");
  }
}

// Where the draw test puts a stationary touch at RAW under RECORD.
POINT Expected(const PanelRecord& record, int rawX, int rawY) {
  const PanelMapping mapping(record);
  const EdgeStretch stretch{100, 100, 100, 100};
  POINT p = ToClient(mapping.Calibrated({rawX * 32, rawY * 32}, stretch), 0, RECT{0, 0, kWidth, kHeight});
  if (p.x > kWidth - 1) p.x = kWidth - 1;
  if (p.y > kHeight - 1) p.y = kHeight - 1;
  return p;
}

// Asks the controller (through the host's server) to play TOUCHES after DELAY
// tenths of a second: the port is taken from the daemon for the write and
// handed back, as a calibration tool would.
bool PlayTouches(const std::vector<PanelPoint>& touches, int delay) {
  if (DisConnectCommPort(kDevice) != 1) return false;
  const int fd = open(kLine, O_RDWR | O_NOCTTY | O_CLOEXEC);
  bool ok = fd >= 0;
  if (ok) {
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd, TCSANOW, &tio);
    for (size_t first = 0; first < touches.size() && ok; first += 4) {
      std::vector<uint8_t> packet = {0x0A, 0, 'z', static_cast<uint8_t>(first == 0 ? delay : 0)};
      for (size_t i = first; i < touches.size() && i < first + 4; ++i) {
        packet.push_back(static_cast<uint8_t>(touches[i].x / 8));
        packet.push_back(static_cast<uint8_t>(touches[i].y / 8));
        packet.push_back(kReportsPerTouch);
      }
      packet[1] = static_cast<uint8_t>(packet.size() - 2);
      ok = write(fd, packet.data(), packet.size()) == static_cast<ssize_t>(packet.size());
    }
    tcdrain(fd);
    close(fd);
  }
  return ReConnectCommPort(kDevice) == 1 && ok;
}

struct Touch {
  int pressX = -1, pressY = -1;
  bool pressed = false, released = false;
};

// Reads frames until COUNT touches were pressed and released, or 20 s went.
std::vector<Touch> ReadTouches(int fd, size_t count) {
  std::vector<Touch> touches;
  int x = -1, y = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(touches.size() == count && touches.back().released) && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    input_event events[64];
    const ssize_t n = read(fd, events, sizeof events);
    for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i) {
      const input_event& e = events[i];
      if (e.type == EV_ABS && e.code == ABS_X) x = e.value;
      if (e.type == EV_ABS && e.code == ABS_Y) y = e.value;
      if (e.type == EV_SYN && e.code == SYN_DROPPED) Check(false, "the reader kept up (SYN_DROPPED)");
      if (e.type == EV_KEY && e.code == BTN_TOUCH && e.value == 1) touches.push_back({x, y, true, false});
      if (e.type == EV_KEY && e.code == BTN_TOUCH && e.value == 0 && !touches.empty()) touches.back().released = true;
    }
  }
  return touches;
}

void RunRecord(int fd, const char* name, const PanelRecord& record) {
  DevicePanelParameter bytes;
  std::memcpy(&bytes, &record, sizeof bytes);
  Check(SetDevicePanelParameter(&bytes) == 1, std::string(name) + ": the record is taken");
  std::vector<PanelPoint> points;
  for (int i = 0; i < kTouches; ++i) points.push_back({256 + 192 * i, 1792 - 160 * i});
  Check(PlayTouches(points, 10), std::string(name) + ": the controller is asked to play touches");
  const std::vector<Touch> touches = ReadTouches(fd, points.size());
  Check(touches.size() == points.size(), std::string(name) + ": " + std::to_string(touches.size()) + " of " +
                                             std::to_string(points.size()) + " touches pressed");
  for (size_t i = 0; i < touches.size() && i < points.size(); ++i) {
    const POINT want = Expected(record, points[i].x, points[i].y);
    const bool near = std::abs(touches[i].pressX - want.x) <= 1 && std::abs(touches[i].pressY - want.y) <= 1;
    char line[160];
    std::snprintf(line, sizeof line, "%s: touch %zu at raw (%d, %d) landed at (%d, %d), arithmetic (%ld, %ld)%s",
                  name, i, points[i].x, points[i].y, touches[i].pressX, touches[i].pressY,
                  static_cast<long>(want.x), static_cast<long>(want.y), touches[i].released ? ", released" : "");
    Check(near && touches[i].released, line);
  }
}

}  // namespace

int main() {
  const int fd = OpenTouchDevice();
  Check(fd >= 0, "the daemon's touch device appeared");
  if (fd < 0) {
    std::printf("vantrix-qemu-check: failed\n");
    return 1;
  }
  CheckDescription(fd);
  Check(OpenTouchDriver() == 1 || IsDriverOpen() == 1, "the library reaches the daemon as \\\\.\\Palmlink");

  // Uncalibrated: the raw range's own corners. Calibrated: a panel mounted
  // off-centre and a little skewed, as a four-point run would measure it.
  PanelRecord uncalibrated{};
  uncalibrated.deviceIndex = kDevice;
  uncalibrated.fourPointCorners = {{{0, 0}, {2047, 0}, {2047, 2047}, {0, 2047}}};
  PanelRecord calibrated{};
  calibrated.deviceIndex = kDevice;
  calibrated.fourPointCorners = {{{180, 140}, {1890, 210}, {1850, 1930}, {150, 1880}}};
  RunRecord(fd, "uncalibrated", uncalibrated);
  RunRecord(fd, "calibrated", calibrated);

  close(fd);
  std::printf("vantrix-qemu-check: %s\n", g_failures == 0 ? "passed" : "failed");
  return g_failures == 0 ? 0 : 1;
}
