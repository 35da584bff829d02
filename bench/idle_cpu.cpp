// CPU time per second of an idle open port: a working port held open on a
// controller that sends nothing, on each attachment. Reported two ways: the
// threads that appeared with the port (its reader thread and any device
// thread behind it, from /proc schedstat), and the whole process against the
// same span with the port closed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "Vantrix.h"
#include "figures_util.h"
#include "support/controller_fixture.h"

namespace {

using vx::testing::Attachment;
constexpr double kSpanSeconds = 3.0;

void Idle() { usleep(static_cast<useconds_t>(kSpanSeconds * 1e6)); }

void Measure(Attachment attachment) {
  vx::testing::ControllerFixture controller(attachment);
  usleep(300 * 1000);
  double cpu = figures::ProcessCpuSeconds();
  Idle();
  const double closedPerSecond = (figures::ProcessCpuSeconds() - cpu) / kSpanSeconds;

  const auto tasksBefore = figures::TaskIds();
  int32_t key = 0;
  if (CreateWorkingCommPort(controller.portName().c_str(), &key, 0) != 1) {
    std::printf("  %-6s cannot open %s\n", vx::testing::AttachmentName(attachment), controller.portName().c_str());
    return;
  }
  usleep(300 * 1000);  // past the configuration and the first reads
  const auto tasksOpen = figures::TaskIds();
  std::vector<int> added;
  std::set_difference(tasksOpen.begin(), tasksOpen.end(), tasksBefore.begin(), tasksBefore.end(),
                      std::back_inserter(added));
  double threadsCpu = 0;
  for (int tid : added) threadsCpu -= figures::TaskCpuSeconds(tid);
  cpu = figures::ProcessCpuSeconds();
  Idle();
  const double openPerSecond = (figures::ProcessCpuSeconds() - cpu) / kSpanSeconds;
  for (int tid : added) threadsCpu += figures::TaskCpuSeconds(tid);
  CloseWorkingCommPort(key);

  std::printf("  %-6s %zu thread(s) %8.3f ms/s   process %8.3f ms/s (closed %6.3f ms/s)\n",
              vx::testing::AttachmentName(attachment), added.size(), threadsCpu / kSpanSeconds * 1e3,
              (openPerSecond - closedPerSecond) * 1e3, closedPerSecond * 1e3);
}

}  // namespace

int main() {
  std::printf("machine: %s\n", figures::MachineLine().c_str());
  std::printf("CPU time per second of an idle open working port, over %.0f s:\n", kSpanSeconds);
  for (Attachment attachment : {Attachment::Serial, Attachment::Pty, Attachment::Ps2, Attachment::PnP}) {
    Measure(attachment);
  }
  return 0;
}
