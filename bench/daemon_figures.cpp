// vantrixd's figures: the latency from the moment the last byte of a touch
// report has been written to a pseudo-terminal's master until the daemon
// writes the report's evdev frame (the daemon holds the slave as its
// controller's port: termios, its reader, the library's framing, the draw
// test's arithmetic), and the CPU time the daemon takes while its controller
// is silent. The uinput device is a stand-in that notes when each frame
// comes; the kernel's part after the write is not in the figure.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "daemon/daemon.h"
#include "figures_util.h"
#include "platform/tty.h"

namespace {

constexpr int kSamples = 2000;
const char kPort[] = "VXDBENCH";

struct Frames {
  std::mutex mutex;
  std::condition_variable changed;
  size_t count = 0;
  vx::figures::Clock::time_point at;
};

class TimingSink : public vx::daemon::InputSink {
 public:
  explicit TimingSink(Frames& frames) : frames_(frames) {}
  bool Create(const vx::daemon::InputDeviceDescription&) override { return true; }
  bool Emit(const std::vector<vx::daemon::InputEvent>&) override {
    const auto now = vx::figures::Clock::now();
    {
      std::lock_guard<std::mutex> lock(frames_.mutex);
      ++frames_.count;
      frames_.at = now;
    }
    frames_.changed.notify_all();
    return true;
  }

 private:
  Frames& frames_;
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

  char folder[] = "/tmp/vantrixd-figures-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  Frames frames;
  vx::daemon::DaemonOptions options;
  options.socketPath = std::string(folder) + "/palmlink.sock";
  options.ports = {{0, kPort}};
  options.screen = {1024, 768, 4};
  options.sinks = [&frames] { return std::make_unique<TimingSink>(frames); };
  vx::daemon::Daemon daemon(std::move(options));
  std::string message;
  if (!daemon.Start(&message)) {
    std::fprintf(stderr, "daemon_figures: %s\n", message.c_str());
    return 1;
  }
  usleep(200 * 1000);  // the line settles

  // Idle: the controller silent for 3 s, the daemon holding its port.
  const double idleStart = vx::figures::ProcessCpuSeconds();
  const auto idleFrom = vx::figures::Clock::now();
  sleep(3);
  const double idleCpu = vx::figures::ProcessCpuSeconds() - idleStart;
  const double idleSeconds = vx::figures::Microseconds(vx::figures::Clock::now() - idleFrom) / 1e6;

  std::vector<double> latencies;
  int lost = 0;
  for (int i = 0; i < kSamples; ++i) {
    const int x = 1 + i % 2000, y = 1 + (i * 7) % 2000;
    const unsigned char report[5] = {0x81, static_cast<unsigned char>(x >> 7), static_cast<unsigned char>(x & 0x7F),
                                     static_cast<unsigned char>(y >> 7), static_cast<unsigned char>(y & 0x7F)};
    size_t before;
    {
      std::lock_guard<std::mutex> lock(frames.mutex);
      before = frames.count;
    }
    // Timed from just before the write: the daemon may take the report before
    // the write returns.
    const auto written = vx::figures::Clock::now();
    if (write(master, report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
      std::perror("write");
      return 1;
    }
    std::unique_lock<std::mutex> lock(frames.mutex);
    if (frames.changed.wait_for(lock, std::chrono::seconds(1), [&] { return frames.count > before; }))
      latencies.push_back(vx::figures::Microseconds(frames.at - written));
    else
      ++lost;
    lock.unlock();
    usleep(3000);  // reports arrive a few milliseconds apart, as from a finger
  }
  daemon.Stop();
  vx::platform::UnmapTty(kPort);
  close(slave);
  close(master);
  rmdir(folder);

  std::printf("machine: %s\n", vx::figures::MachineLine().c_str());
  std::printf("vantrixd report latency, pty master write() called -> evdev frame written, %zu reports (%d lost):\n",
              latencies.size(), lost);
  std::printf("  median %.0f us, 99th percentile %.0f us, min %.0f us, max %.0f us\n",
              vx::figures::Percentile(latencies, 50), vx::figures::Percentile(latencies, 99),
              vx::figures::Percentile(latencies, 0), vx::figures::Percentile(latencies, 100));
  std::printf("vantrixd idle, port held on a silent line: %.3f ms CPU per s over %.1f s\n",
              idleCpu * 1000 / idleSeconds, idleSeconds);
  return lost == 0 ? 0 : 1;
}
