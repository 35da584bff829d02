// Several threads at once create working ports, register windows on them,
// write to them and close them, while every controller streams touches and
// another thread keeps using keys it saw go by, open or already closed.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Vantrix.h"
#include "counting_window.h"
#include "leftovers.h"
#include "support/controller_fixture.h"

namespace {

using vx::testing::Attachment;
using vx::testing::ControllerFixture;

constexpr UINT kMessage = WM_USER + 26;
constexpr int kRounds = 60;
constexpr DWORD kFlags = VANTRIX_NOTIFY_REPORT | VANTRIX_NOTIFY_TOUCHING | VANTRIX_NOTIFY_RELEASED;
const uint8_t kProbe[] = {0x0A, 0x01, 'A'};

// Keys handed out so far, for the thread that plays with them.
class SeenKeys {
 public:
  void Add(int32_t key) {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.push_back(key);
  }
  int32_t Pick(unsigned seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    return keys_.empty() ? 0 : keys_[seed % keys_.size()];
  }

 private:
  std::mutex mutex_;
  std::vector<int32_t> keys_;
};

struct WorkerResult {
  int opened = 0;
  int roundsWithTouches = 0;
  int failures = 0;
};

// One controller streaming all along, one window, KROUNDS cycles of
// create, register, write, hear a touch, unregister, close.
WorkerResult Work(Attachment attachment, SeenKeys& seen) {
  WorkerResult result;
  ControllerFixture controller(attachment);
  controller.firmware().SetReportPeriod(std::chrono::milliseconds(2));
  CountingWindow window;
  for (int round = 0; round < kRounds; ++round) {
    int32_t key = 0;
    if (CreateWorkingCommPort(controller.portName().c_str(), &key, 0) != 1) {
      ++result.failures;
      continue;
    }
    ++result.opened;
    seen.Add(key);
    const size_t before = window.count();
    if (RegisterCommNotification(key, window.window(), kMessage, kFlags) != 1) ++result.failures;
    controller.firmware().Touch(100 + round, 200 + round, 20);
    controller.firmware().Release();
    if (WriteWorkingCommPort(key, kProbe, sizeof kProbe) != 1) ++result.failures;
    if (window.WaitForMoreThan(before, 2000)) ++result.roundsWithTouches;
    if (UnRegisterCommNotification(key, window.window()) != 1) ++result.failures;
    if (CloseWorkingCommPort(key) != 1) ++result.failures;
  }
  return result;
}

TEST(ConcurrentWorkingPorts, ManyThreadsOpenUseAndCloseWhileControllersStream) {
  const auto kernelBefore = vx::platform::GetKernelStats();
  const std::vector<Attachment> attachments = {Attachment::Serial, Attachment::Serial, Attachment::Serial,
                                               Attachment::Pty,    Attachment::Pty,    Attachment::Ps2};
  SeenKeys seen;
  std::atomic<bool> done{false};
  std::vector<WorkerResult> results(attachments.size());
  {
    // Registers a window of its own and writes on whatever key it picks: the
    // port may be open, closing or gone, and each call must simply succeed or fail.
    CountingWindow bystander;
    std::thread meddler([&] {
      for (unsigned i = 0; !done; ++i) {
        const int32_t key = seen.Pick(i * 2654435761u);
        RegisterCommNotification(key, bystander.window(), kMessage, kFlags);
        WriteWorkingCommPort(key, kProbe, sizeof kProbe);
        UnRegisterCommNotification(key, bystander.window());
        std::this_thread::yield();
      }
    });
    std::vector<std::thread> workers;
    for (size_t i = 0; i < attachments.size(); ++i) {
      workers.emplace_back([&, i] { results[i] = Work(attachments[i], seen); });
    }
    for (auto& worker : workers) worker.join();
    done = true;
    meddler.join();
  }

  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(vx::testing::AttachmentName(attachments[i]));
    EXPECT_EQ(results[i].failures, 0);
    EXPECT_EQ(results[i].opened, kRounds);
    EXPECT_EQ(results[i].roundsWithTouches, kRounds);
  }
  EXPECT_NO_KERNEL_LEFTOVERS(kernelBefore);
}

}  // namespace
