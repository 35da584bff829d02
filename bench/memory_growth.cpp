// Memory over time of long-running simulated hardware: an idle working port on
// the PS/2 attachment (its reader polls the device 200 times a second), and
// working ports opened and closed over and over on the in-process serial
// attachment. Resident memory is read after a warm-up that fills every log the
// testbed keeps, and again after as long again; the growth is what a port
// left running would add.
//
// Usage: bench_memory_growth [PS2_SECONDS [SERIAL_CYCLES]]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Vantrix.h"
#include "figures_util.h"
#include "support/controller_fixture.h"

namespace {

using vx::testing::Attachment;

// Resident set size in KiB, from /proc/self/statm.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void IdlePs2(int seconds) {
  vx::testing::ControllerFixture controller(Attachment::Ps2);
  int32_t key = 0;
  if (CreateWorkingCommPort(controller.portName().c_str(), &key, 0) != 1) {
    std::printf("  PS/2: cannot open %s\n", controller.portName().c_str());
    return;
  }
  sleep(static_cast<unsigned>(seconds));  // past the logs' capacity (4096 requests at 200 a second)
  const long warm = ResidentKiB();
  const size_t before = controller.ps2()->RequestCount(514);
  sleep(static_cast<unsigned>(seconds));
  const long after = ResidentKiB();
  const size_t polls = controller.ps2()->RequestCount(514) - before;
  CloseWorkingCommPort(key);
  std::printf("  idle PS/2 port: %ld KiB after %d s, %ld KiB after %d s more (%zu polls): %+ld KiB, %+.0f KiB an hour\n",
              warm, seconds, after, seconds, polls, after - warm, (after - warm) * 3600.0 / seconds);
}

void SerialCycles(int cycles) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  auto cycle = [&](int n) {
    for (int i = 0; i < n; ++i) {
      int32_t key = 0;
      if (CreateWorkingCommPort(controller.portName().c_str(), &key, 0) != 1) return false;
      CloseWorkingCommPort(key);
    }
    return true;
  };
  const auto start = vx::figures::Clock::now();
  if (!cycle(cycles)) {
    std::printf("  serial: cannot open %s\n", controller.portName().c_str());
    return;
  }
  const long warm = ResidentKiB();
  cycle(cycles);
  const long after = ResidentKiB();
  const double seconds = vx::figures::Microseconds(vx::figures::Clock::now() - start) / 1e6;
  std::printf("  serial open/close: %ld KiB after %d cycles, %ld KiB after %d more: %+ld KiB, %+.0f KiB per 100,000 "
              "cycles (%.0f us a cycle)\n",
              warm, cycles, after, cycles, after - warm, (after - warm) * 100000.0 / cycles,
              seconds * 1e6 / (2.0 * cycles));
}

}  // namespace

int main(int argc, char** argv) {
  const int ps2Seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  const int serialCycles = argc > 2 ? std::atoi(argv[2]) : 10000;
  std::printf("machine: %s\n", vx::figures::MachineLine().c_str());
  std::printf("resident memory of long-running simulated ports:\n");
  IdlePs2(ps2Seconds);
  SerialCycles(serialCycles);
  return 0;
}
