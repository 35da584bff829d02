// Ten thousand working-port open/close cycles, on four threads at once, each
// on a serial line of its own, run a few times over: afterwards no handle,
// thread, request or heap byte is left over. The lines are plain serial devices that keep no log, so
// that every byte the heap gains belongs to the library or the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Vantrix.h"
#include "leftovers.h"
#include "platform/devices.h"
#include "platform/serial_device.h"

namespace {

// A line with nothing at the other end: writes are taken, nothing arrives.
class QuietLine : public vx::platform::SerialDevice {
 public:
  ~QuietLine() override = default;

 protected:
  DWORD Transmit(const BYTE*, DWORD count, DWORD* sent) override {
    *sent = count;
    return ERROR_SUCCESS;
  }
};

constexpr int kThreads = 4;
constexpr int kCyclesPerThread = 2500;
constexpr int kWarmUpCyclesPerThread = 250;
constexpr int kRuns = 5;

// Open and close PORT CYCLES times; returns how many cycles failed.
int Cycle(const char* port, int cycles) {
  int failures = 0;
  for (int i = 0; i < cycles; ++i) {
    int32_t key = 0;
    if (CreateWorkingCommPort(port, &key, 0) != 1 || CloseWorkingCommPort(key) != 1) ++failures;
  }
  return failures;
}

TEST(OpenCloseCycles, TenThousandCyclesLeaveNothingBehind) {
  std::vector<std::string> ports;
  for (int i = 0; i < kThreads; ++i) {
    ports.push_back("COM" + std::to_string(370 + i));
    ASSERT_TRUE(vx::platform::RegisterDevice(ports.back(), std::make_shared<QuietLine>()));
  }
  std::atomic<int> failures{0};
  auto runAll = [&](int cycles) {
    std::vector<std::thread> threads;
    for (const auto& port : ports) {
      threads.emplace_back([&failures, cycles, port] { failures += Cycle(port.c_str(), cycles); });
    }
    for (auto& thread : threads) thread.join();
  };
  // A warm-up of the same shape first, so that what the allocator and the
  // platform keep once grown (arenas, tables) is not counted.
  runAll(kWarmUpCyclesPerThread);
  const auto kernelBefore = vx::platform::GetKernelStats();
  // The heap after each run. What the allocator and the platform's tables hold
  // at a given moment moves up and down by up to about 150 kB on a busy
  // machine (more threads at once, larger peaks); a leak grows it on every run.
  // The first run is the reference; a leak of 8 bytes a cycle adds 80 kB a run,
  // so the lower of the last two stands at least 240 kB above it.
  std::vector<size_t> heap;
  for (int run = 0; run < kRuns; ++run) {
    runAll(kCyclesPerThread);
    heap.push_back(vx::stress::HeapBytesInUse());
  }

  EXPECT_EQ(failures.load(), 0);
  EXPECT_NO_KERNEL_LEFTOVERS(kernelBefore);
  const size_t lastTwo = std::min(heap[kRuns - 2], heap[kRuns - 1]);
  EXPECT_LT(lastTwo, heap[0] + 160 * 1024) << "heap grew from " << heap[0] << " after the first run to " << lastTwo
                                           << " after the last two";
  for (const auto& port : ports) EXPECT_TRUE(vx::platform::UnregisterDevice(port));
}

}  // namespace
