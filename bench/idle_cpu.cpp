// CPU time per second of an idle open port: a working port held open on a
// controller that sends nothing, on each attachment. Reported two ways: the
// threads that appeared with the port (its reader thread and any device
// thread behind it, from /proc schedstat), and the whole process against the
// same span with the port closed. Each attachment is set against a bare thread
// that sleeps in a loop with the period at which the port's reader wakes when
// idle: the serial read time-out (503 ms for the reader's 3 bytes), the PS/2
// poll pause (5 ms), the plug-and-play read wait (2000 ms), with the platform's
// Sleep, over the same span as the port.
// Usage: bench_idle_cpu [ATTACHMENT...] (Serial, Pty, Ps2; all three if none)
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <thread>
#include <vector>

#include "Vantrix.h"
#include "figures_util.h"
#include "win32/api.h"
#include "support/controller_fixture.h"

namespace {

using vx::testing::Attachment;
constexpr double kSpanSeconds = 3.0;

void Idle() { usleep(static_cast<useconds_t>(kSpanSeconds * 1e6)); }

// The period at which an idle port's reader wakes, in milliseconds.
DWORD IdlePeriod(Attachment attachment) {
  switch (attachment) {
    case Attachment::Ps2: return 5;
    case Attachment::PnP: return 2000;
    case Attachment::Serial:
    case Attachment::Pty: break;
  }
  return 503;
}

// A bare thread that sleeps PERIOD in a loop with the platform's Sleep, the
// call that makes the PS/2 reader's pause. It runs while the port is measured,
// so that both see the same machine, and through the closed span as well, so
// that it drops out of the process's open-minus-closed figure.
class BareSleeper {
 public:
  explicit BareSleeper(DWORD period)
      : thread_([this, period] {
          tid_ = static_cast<int>(gettid());
          while (!stop_) Sleep(period);
        }) {
    while (tid_ == 0) usleep(1000);
  }
  ~BareSleeper() {
    stop_ = true;
    thread_.join();
  }
  double CpuSeconds() const { return vx::figures::TaskCpuSeconds(tid_); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> tid_{0};
  std::thread thread_;
};

void Measure(Attachment attachment) {
  vx::testing::ControllerFixture controller(attachment);
  BareSleeper bare(IdlePeriod(attachment));
  usleep(300 * 1000);
  double cpu = vx::figures::ProcessCpuSeconds();
  Idle();
  const double closedPerSecond = (vx::figures::ProcessCpuSeconds() - cpu) / kSpanSeconds;

  const auto tasksBefore = vx::figures::TaskIds();
  int32_t key = 0;
  if (CreateWorkingCommPort(controller.portName().c_str(), &key, 0) != 1) {
    std::printf("  %-6s cannot open %s\n", vx::testing::AttachmentName(attachment), controller.portName().c_str());
    return;
  }
  usleep(300 * 1000);  // past the configuration and the first reads
  const auto tasksOpen = vx::figures::TaskIds();
  std::vector<int> added;
  std::set_difference(tasksOpen.begin(), tasksOpen.end(), tasksBefore.begin(), tasksBefore.end(),
                      std::back_inserter(added));
  double threadsCpu = 0;
  for (int tid : added) threadsCpu -= vx::figures::TaskCpuSeconds(tid);
  double bareCpu = -bare.CpuSeconds();
  cpu = vx::figures::ProcessCpuSeconds();
  Idle();
  const double openPerSecond = (vx::figures::ProcessCpuSeconds() - cpu) / kSpanSeconds;
  bareCpu += bare.CpuSeconds();
  for (int tid : added) threadsCpu += vx::figures::TaskCpuSeconds(tid);
  CloseWorkingCommPort(key);

  const double threadsMs = threadsCpu / kSpanSeconds * 1e3;
  const double bareMs = bareCpu / kSpanSeconds * 1e3;
  std::printf("  %-6s %zu thread(s) %8.3f ms/s   process %8.3f ms/s (closed %6.3f ms/s)   bare %4lld ms sleeper "
              "%7.3f ms/s   threads / bare %5.2f\n",
              vx::testing::AttachmentName(attachment), added.size(), threadsMs,
              (openPerSecond - closedPerSecond) * 1e3, closedPerSecond * 1e3,
              static_cast<long long>(IdlePeriod(attachment)), bareMs, bareMs > 0 ? threadsMs / bareMs : 0);
}

}  // namespace

int main(int argc, char** argv) {
  // A plug-and-play device has no serial state, so a working port (a serial or
  // PS/2 port) does not open on it; its reader is the screen tools' alone.
  const Attachment measured[] = {Attachment::Serial, Attachment::Pty, Attachment::Ps2};
  std::vector<Attachment> chosen;
  for (int i = 1; i < argc; ++i) {
    const auto named = std::find_if(std::begin(measured), std::end(measured), [&](Attachment attachment) {
      return strcasecmp(argv[i], vx::testing::AttachmentName(attachment)) == 0;
    });
    if (named == std::end(measured)) {
      std::fprintf(stderr, "usage: %s [Serial|Pty|Ps2]...\n", argv[0]);
      return 2;
    }
    chosen.push_back(*named);
  }
  if (chosen.empty()) chosen.assign(std::begin(measured), std::end(measured));
  std::printf("machine: %s\n", vx::figures::MachineLine().c_str());
  std::printf("CPU time per second of an idle open working port, over %.0f s:\n", kSpanSeconds);
  for (Attachment attachment : chosen) Measure(attachment);
  return 0;
}
