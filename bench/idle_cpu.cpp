// CPU time per second of an idle open port: a working port held open on a
// controller that sends nothing, on each attachment. Reported two ways: the
// threads that appeared with the port (its reader thread and any device
// thread behind it, from /proc schedstat), and the whole process against the
// same span with the port closed. Each attachment is set against a bare thread
// that sleeps in a loop with the period at which the port's reader wakes when
// idle: the serial read time-out (503 ms for the reader's 3 bytes), the PS/2
// poll pause (5 ms), the plug-and-play read wait (2000 ms).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>

#include "Vantrix.h"
#include "figures_util.h"
#include "support/controller_fixture.h"

namespace {

using vx::testing::Attachment;
constexpr double kSpanSeconds = 3.0;

void Idle() { usleep(static_cast<useconds_t>(kSpanSeconds * 1e6)); }

// The period at which an idle port's reader wakes.
std::chrono::milliseconds IdlePeriod(Attachment attachment) {
  switch (attachment) {
    case Attachment::Ps2: return std::chrono::milliseconds(5);
    case Attachment::PnP: return std::chrono::milliseconds(2000);
    case Attachment::Serial:
    case Attachment::Pty: break;
  }
  return std::chrono::milliseconds(503);
}

// CPU time per second of a bare thread that sleeps PERIOD in a loop.
double BareThreadMsPerSecond(std::chrono::milliseconds period) {
  std::atomic<bool> stop{false};
  std::atomic<int> tid{0};
  std::thread sleeper([&] {
    tid = static_cast<int>(gettid());
    while (!stop) std::this_thread::sleep_for(period);
  });
  while (tid == 0) usleep(1000);
  usleep(100 * 1000);
  const double before = vx::figures::TaskCpuSeconds(tid);
  Idle();
  const double cpu = vx::figures::TaskCpuSeconds(tid) - before;
  stop = true;
  sleeper.join();
  return cpu / kSpanSeconds * 1e3;
}

void Measure(Attachment attachment) {
  vx::testing::ControllerFixture controller(attachment);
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
  cpu = vx::figures::ProcessCpuSeconds();
  Idle();
  const double openPerSecond = (vx::figures::ProcessCpuSeconds() - cpu) / kSpanSeconds;
  for (int tid : added) threadsCpu += vx::figures::TaskCpuSeconds(tid);
  CloseWorkingCommPort(key);

  const double threadsMs = threadsCpu / kSpanSeconds * 1e3;
  const double bareMs = BareThreadMsPerSecond(IdlePeriod(attachment));
  std::printf("  %-6s %zu thread(s) %8.3f ms/s   process %8.3f ms/s (closed %6.3f ms/s)   bare %4lld ms sleeper "
              "%7.3f ms/s   threads / bare %5.2f\n",
              vx::testing::AttachmentName(attachment), added.size(), threadsMs,
              (openPerSecond - closedPerSecond) * 1e3, closedPerSecond * 1e3,
              static_cast<long long>(IdlePeriod(attachment).count()), bareMs, bareMs > 0 ? threadsMs / bareMs : 0);
}

}  // namespace

int main() {
  std::printf("machine: %s\n", vx::figures::MachineLine().c_str());
  std::printf("CPU time per second of an idle open working port, over %.0f s:\n", kSpanSeconds);
  // A plug-and-play device has no serial state, so a working port (a serial or
  // PS/2 port) does not open on it; its reader is the screen tools' alone.
  for (Attachment attachment : {Attachment::Serial, Attachment::Pty, Attachment::Ps2}) {
    Measure(attachment);
  }
  return 0;
}
