// Touch report latency: from the moment the last byte of a 5-byte report has
// been written to a pseudo-terminal's master until a window, pumping messages
// on a thread of its own, receives the report from a working port opened on
// the terminal's slave (the real tty path: termios, overlapped reads, the
// reader thread, framing, dispatch, the window's queue).
//
// This program plays the controller itself on the master, so that the time of
// the last byte is its own write and not a simulated firmware's queue.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "Vantrix.h"
#include "figures_util.h"
#include "platform/tty.h"
#include "support/user_message_window.h"

namespace {

constexpr UINT kMessage = WM_USER + 26;
constexpr int kSamples = 2000;
const char kPort[] = "COM381";

struct Arrival {
  std::mutex mutex;
  std::condition_variable changed;
  long lastPacked = -1;
  figures::Clock::time_point at;
};

}  // namespace

int main() {
  int master = -1, slave = -1;
  char slavePath[128] = {};
  if (openpty(&master, &slave, slavePath, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  termios raw{};
  tcgetattr(master, &raw);
  cfmakeraw(&raw);
  tcsetattr(master, TCSANOW, &raw);
  vx::platform::MapTty(kPort, slavePath);

  Arrival arrival;
  vx::testing::PumpingWindow window([&](UINT message, WPARAM, LPARAM lParam) {
    if (message != kMessage) return;
    const auto now = figures::Clock::now();
    std::lock_guard<std::mutex> lock(arrival.mutex);
    arrival.lastPacked = static_cast<long>(lParam);
    arrival.at = now;
    arrival.changed.notify_all();
  });

  int32_t key = 0;
  if (CreateWorkingCommPort(kPort, &key, 1) != 1) {
    std::fprintf(stderr, "report_latency: cannot open %s on %s\n", kPort, slavePath);
    return 1;
  }
  RegisterCommNotification(key, window.window(), kMessage, VANTRIX_NOTIFY_REPORT);
  usleep(200 * 1000);  // the line settles

  std::vector<double> latencies;
  int lost = 0;
  for (int i = 0; i < kSamples; ++i) {
    const int x = 1 + i % 2000, y = 1 + (i * 7) % 2000;
    const unsigned char report[5] = {0x81, static_cast<unsigned char>(x >> 7), static_cast<unsigned char>(x & 0x7F),
                                     static_cast<unsigned char>(y >> 7), static_cast<unsigned char>(y & 0x7F)};
    const long packed = static_cast<long>(static_cast<unsigned long>(x * 32) | static_cast<unsigned long>(y * 32) << 16);
    if (write(master, report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
      std::perror("write");
      return 1;
    }
    const auto written = figures::Clock::now();
    std::unique_lock<std::mutex> lock(arrival.mutex);
    if (arrival.changed.wait_for(lock, std::chrono::seconds(1), [&] { return arrival.lastPacked == packed; })) {
      latencies.push_back(figures::Microseconds(arrival.at - written));
    } else {
      ++lost;
    }
    lock.unlock();
    usleep(3000);  // reports arrive a few milliseconds apart, as from a finger
  }
  CloseWorkingCommPort(key);
  vx::platform::UnmapTty(kPort);
  close(slave);
  close(master);

  std::printf("machine: %s\n", figures::MachineLine().c_str());
  std::printf("report latency, pty master write -> window message, %zu reports (%d lost):\n", latencies.size(), lost);
  std::printf("  median %.0f us, 99th percentile %.0f us, min %.0f us, max %.0f us\n",
              figures::Percentile(latencies, 50), figures::Percentile(latencies, 99),
              figures::Percentile(latencies, 0), figures::Percentile(latencies, 100));
  return lost == 0 ? 0 : 1;
}
